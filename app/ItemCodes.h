#pragma once
// The codes of the lookup items table by list and text, read in one pass and
// kept while the table stays as it was read, so that each lookup costs
// constant time and still answers what a search from the table's first record
// would: the Keyno of the first record in table order whose ItemType and Item
// match, 0 when none does.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "tables/OpenTables.h"
#include "tables/Table.h"

namespace dorven::app {

class ItemCodes {
 public:
  // The Keyno of the first record of `items` whose ItemType reads as itemType
  // and whose Item reads as exactly `item`; 0 when there is none (a blank
  // Keyno reads as 0 too). Reads the table again, leaving it at its end, when
  // it was reopened or written by this program since the last read. REQUIRES:
  // items is open. Throws what reading the table throws.
  std::int32_t codeOf(tables::Table& items, std::int64_t itemType, const std::string& item);

 private:
  struct Key {
    std::int64_t itemType;
    std::string item;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  // What identifies the table's content: which open, and how many writes.
  using State = std::pair<std::uint64_t, std::uint64_t>;

  void readAll(tables::Table& items);

  std::optional<State> readState_;
  std::unordered_map<Key, std::int32_t, KeyHash> codes_;
};

}  // namespace dorven::app
