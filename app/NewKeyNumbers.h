#pragma once
// The pairs of new and old resident keys that ResKeyNosQuery returns, read
// once per open of the query, so that each lookup costs constant time and
// answers what a scan from the query's first row would: the new key of the
// first row with that old key (in the query's order), 0 when there is none.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "tables/Query.h"

namespace dorven::app {

class NewKeyNumbers {
 public:
  // Opens the query when it is closed. Reads its rows again after each open
  // (they are fixed while it stays open), leaving it at its end. Throws what
  // opening and reading the query throw.
  std::int32_t lookup(tables::Query& query, std::int32_t oldKey);

 private:
  void read(tables::Query& query);

  // Old keys as the query's field reads them (a blank reads 0).
  std::unordered_map<std::int64_t, std::int32_t> newKeys_;
  std::optional<std::uint64_t> readOpen_;  // the query's open they were read from
};

}  // namespace dorven::app
