#pragma once
// For tests: everything a folder holds, to compare byte for byte before and
// after: each file's path below the folder with its content, and each folder's
// path with a trailing slash. Links are listed as links, not followed.

#include <filesystem>
#include <map>
#include <string>

#include "platform/testing/ScratchFolder.h"

namespace dorven::platform::testing {

inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      contents[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      contents[relative + "/"] = "";
    else
      contents[relative] = contentOf(entry.path());
  }
  return contents;
}

}  // namespace dorven::platform::testing
