# Fails when a source or header includes one of a folder above its own in the
# layer order below, lowest first. Folders that share a line sit beside each
# other and include nothing of one another. Run as a test:
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake
#
# common holds the date type and small helpers that the data access already
# uses, so it sits below tables. The steps are members of the main window
# defined beside it, so they sit above app, and app includes none of them.
set(layer_order
  "testing"
  "platform"
  "engine"
  "common"
  "tables"
  "templates"
  "sample"
  "app"
  "steps"
  "ui"
  "bench fuzz")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<checkout>")
endif()

set(rank 0)
set(folders "")
foreach(line IN LISTS layer_order)
  separate_arguments(members UNIX_COMMAND "${line}")
  foreach(folder IN LISTS members)
    set(rank_of_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
string(REPLACE ";" " < " order_text "${layer_order}")

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${include}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${include}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED rank_of_${target})
        if(IS_DIRECTORY "${SOURCE_DIR}/${target}")
          list(APPEND faults "${file} includes ${header}: ${target}/ has no place in the layer order")
        endif()
        continue()
      endif()
      if(rank_of_${target} GREATER_EQUAL rank_of_${folder})
        list(APPEND faults "${file} includes ${header}: ${target}/ is not below ${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layer order (${order_text}):\n  ${text}")
endif()
