// The old-to-new resident key lookup of the conversion's later steps.

#include "tables/NewKeyNumbers.h"

#include "tables/Catalogue.h"

namespace dorven::tables {

std::int32_t Catalogue::GetNewKeyno(std::int32_t OldKey) { return newKeyNumbers_.lookup(ResKeyNosQuery, OldKey); }

// The query is opened on the first lookup, and its rows are read again only when its open number
// has changed.
std::int32_t NewKeyNumbers::lookup(Query& query, std::int32_t oldKey) {
  if (!query.active()) query.open();
  if (readOpen_ != query.openNumber()) read(query);
  const auto found = newKeys_.find(oldKey);
  // An old key that no row holds gives 0.
  return found == newKeys_.end() ? 0 : found->second;
}

void NewKeyNumbers::read(Query& query) {
  // Reset first and set after the last row, so a read that throws is begun afresh by the next
  // lookup.
  readOpen_.reset();
  newKeys_.clear();
  Field& keyno = query.fieldByName("Keyno");
  Field& oldKeyno = query.fieldByName("Oldkeyno");
  // A repeated Oldkeyno keeps the Keyno of its first row.
  for (query.first(); !query.eof(); query.next())
    newKeys_.emplace(oldKeyno.asInteger(), static_cast<std::int32_t>(keyno.asInteger()));
  readOpen_ = query.openNumber();
}

}  // namespace dorven::tables
