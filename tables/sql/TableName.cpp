/*
 * Turns a table name into its comparison key, lowercasing first so that ".DB" is cut too; a bare
 * ".db" stays.
 */
#include "tables/sql/TableName.h"

#include "platform/AsciiCase.h"

namespace dorven::tables::sql {

std::string tableNameKey(std::string_view name) {
  std::string key = platform::lowerAscii(name);
  if (key.size() > 3 && key.ends_with(".db")) key.resize(key.size() - 3);
  return key;
}

}  // namespace dorven::tables::sql
