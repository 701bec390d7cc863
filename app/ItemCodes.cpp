/*
 * Answers lookups from a hash map, rebuilt when the table's open number or change count differs
 * from the last read. codeOf makes that check on each call, before it searches the map.
 */
#include "app/ItemCodes.h"

#include <cassert>
#include <functional>

namespace dorven::app {

std::size_t ItemCodes::KeyHash::operator()(const Key& key) const {
  return std::hash<std::string>{}(key.item) * 31 + std::hash<std::int64_t>{}(key.itemType);
}

std::int32_t ItemCodes::codeOf(tables::Table& items, std::int64_t itemType, const std::string& item) {
  assert(items.active());
  const State state{items.openNumber(), tables::OpenTables::instance().changeCount(items.file())};
  if (readState_ != state) {
    readAll(items);
    readState_ = state;
  }
  const auto found = codes_.find(Key{itemType, item});
  return found == codes_.end() ? 0 : found->second;
}

void ItemCodes::readAll(tables::Table& items) {
  // Reset first, so that a read that throws midway leaves no state to match and the next call
  // reads everything again.
  readState_.reset();
  codes_.clear();
  tables::Field& itemType = items.fieldByName("ItemType");
  tables::Field& item = items.fieldByName("Item");
  tables::Field& keyno = items.fieldByName("Keyno");
  // emplace keeps the first record of a pair, as a search in table order finds it.
  for (items.first(); !items.eof(); items.next())
    codes_.emplace(Key{itemType.asInteger(), item.asString()}, static_cast<std::int32_t>(keyno.asInteger()));
}

}  // namespace dorven::app
