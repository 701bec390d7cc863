/*
 * Derives the file names from the table list, so both keep one order.
 */
#include "app/IdenticalTables.h"

namespace dorven::app {

std::vector<std::string> IdenticalTableFiles() {
  std::vector<std::string> files;
  for (const IdenticalTable& table : kIdenticalTables) files.push_back(std::string(table.name) + ".db");
  return files;
}

}  // namespace dorven::app
