#include "tables/sql/TableName.h"

namespace dorven::tables::sql {

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

std::string tableNameKey(std::string_view name) {
  std::string key = lowerAscii(name);
  if (key.size() > 3 && key.ends_with(".db")) key.resize(key.size() - 3);
  return key;
}

}  // namespace dorven::tables::sql
