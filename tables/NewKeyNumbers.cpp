// The old-to-new resident key lookup of the conversion's later steps.

#include "tables/NewKeyNumbers.h"

#include "tables/Catalogue.h"

namespace dorven::tables {

std::int32_t Catalogue::GetNewKeyno(std::int32_t OldKey) { return newKeyNumbers_.lookup(ResKeyNosQuery, OldKey); }

std::int32_t NewKeyNumbers::lookup(Query& query, std::int32_t oldKey) {
  if (!query.active()) query.open();
  if (!holdsRowsOf(query)) read(query);
  const auto found = newKeys_.find(oldKey);
  return found == newKeys_.end() ? 0 : found->second;
}

// A reading leaves the query at its end with its last row current (no row
// when it has none). An open stands at the first row, and a move by anyone
// else leaves the end or, in an empty result, finds no row; both mean the
// rows held may no longer be the query's.
bool NewKeyNumbers::holdsRowsOf(Query& query) {
  if (!read_ || !query.eof()) return false;
  const bool onARow = !query.fieldByName("Keyno").isNull() || !query.fieldByName("Oldkeyno").isNull();
  return onARow || newKeys_.empty();
}

void NewKeyNumbers::read(Query& query) {
  read_ = false;
  newKeys_.clear();
  Field& keyno = query.fieldByName("Keyno");
  Field& oldKeyno = query.fieldByName("Oldkeyno");
  for (query.first(); !query.eof(); query.next())
    newKeys_.emplace(oldKeyno.asInteger(), static_cast<std::int32_t>(keyno.asInteger()));
  read_ = true;
}

}  // namespace dorven::tables
