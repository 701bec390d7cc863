/*
 * Answers key lookups from a map that is refilled whenever the query's open number differs from
 * the one it was read under.
 */
#include "app/NewKeyNumbers.h"

namespace dorven::app {

std::int32_t NewKeyNumbers::lookup(tables::Query& query, std::int32_t oldKey) {
  if (!query.active()) query.open();
  if (readOpen_ != query.openNumber()) read(query);
  const auto found = newKeys_.find(oldKey);
  return found == newKeys_.end() ? 0 : found->second;
}

void NewKeyNumbers::read(tables::Query& query) {
  // Reset first, so that after a read that throws midway the next lookup reads again.
  readOpen_.reset();
  newKeys_.clear();
  tables::Field& keyno = query.fieldByName("Keyno");
  tables::Field& oldKeyno = query.fieldByName("Oldkeyno");
  for (query.first(); !query.eof(); query.next())
    newKeys_.emplace(oldKeyno.asInteger(), static_cast<std::int32_t>(keyno.asInteger()));
  readOpen_ = query.openNumber();
}

}  // namespace dorven::app
