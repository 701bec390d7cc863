/*
 * Hashes and compares rows of values for the hash containers. Values that sameValue calls equal
 * must hash alike, so integers and floats share one number hash; unequal values may collide, and
 * SameValuesEqual then decides.
 */
#include "tables/SameValuesKey.h"

#include <functional>
#include <string>

namespace dorven::tables {

namespace {

// Numbers of either kind hash by value; 0.0 and -0.0 are equal, so they hash alike.
std::size_t hashNumber(double number) { return number == 0 ? 0 : std::hash<double>{}(number); }

std::size_t hashValue(const Variant& value) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return 0x4e;
    case sql::ValueKind::Integer:
    case sql::ValueKind::Float: return hashNumber(value.asNumber());
    // The xor sets a date apart from the plain number of the same value.
    case sql::ValueKind::Date: return hashNumber(value.asDate()) ^ 0x5a5a;
    case sql::ValueKind::Text: return std::hash<std::string>{}(value.asText());
    case sql::ValueKind::Logical: return value.asLogical() ? 0x54 : 0x46;
  }
  return 0;
}

}  // namespace

std::size_t SameValuesHash::operator()(const std::vector<Variant>& values) const {
  std::size_t hash = values.size();
  // The product is taken before the xor, which makes the order of the values count.
  for (const Variant& value : values) hash = hash * 1000003 ^ hashValue(value);
  return hash;
}

bool SameValuesEqual::operator()(const std::vector<Variant>& a, const std::vector<Variant>& b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameValue(a[i], b[i])) return false;
  return true;
}

}  // namespace dorven::tables
