#pragma once
// The check entries of a level-4 or level-5 .VAL, between its fixed header and
// its referential integrity or field list. Each entry is 0x1C bytes: the
// field (0-based), the picture's length, the required flag, the lookup
// flags, a marker for the table lookup, four bytes the engine leaves zero,
// and markers for minimum, maximum, default and picture; then, for each
// marker that is set, the lookup (80 bytes), the minimum, maximum and
// default (each stored like the field's value in a record) and the picture.
// A field widened so that every value it could hold is exactly a value of the
// new kind keeps its checks: their values are stored again in the new kind.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/Header.h"

namespace dorven::engine {

inline constexpr std::size_t kCheckEntriesAt = 0x35;

// True when every value of `from` is exactly a value of `to`, and sorts and
// compares as it did: a short into a long, a number or money, a long into a
// number or money, alpha into longer alpha under the plain byte order.
bool widensExactly(const FieldDescriptor& from, const FieldDescriptor& to, const std::string& sortOrderName);

// The `count` entries in `entries` (exactly those bytes), written again for
// `newFields`: each field keeps its place, and the fields whose storage
// changed widen exactly. Returns the new entries, or why they cannot be
// kept (a layout not as above, a widened field with a table lookup).
std::variant<std::vector<std::uint8_t>, std::string> widenCheckEntries(std::span<const std::uint8_t> entries,
                                                                      std::size_t count,
                                                                      const std::vector<FieldDescriptor>& oldFields,
                                                                      const std::vector<FieldDescriptor>& newFields);

}  // namespace dorven::engine
