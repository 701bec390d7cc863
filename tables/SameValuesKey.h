#pragma once
// Rows' leading values as the key of a hash set or map, so that two keys meet
// exactly when sameValue holds field by field (FieldValue.h): an integer and a
// float of the same number meet, blank meets blank, a NaN meets nothing.
// Compare keys of the same length: the caller cuts each row to the fields compared.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tables/FieldValue.h"

namespace dorven::tables {

struct SameValuesHash {
  std::size_t operator()(const std::vector<Variant>& values) const;
};

struct SameValuesEqual {
  bool operator()(const std::vector<Variant>& a, const std::vector<Variant>& b) const;
};

using SameValuesSet = std::unordered_set<std::vector<Variant>, SameValuesHash, SameValuesEqual>;

template <typename Mapped>
using SameValuesMap = std::unordered_map<std::vector<Variant>, Mapped, SameValuesHash, SameValuesEqual>;

}  // namespace dorven::tables
