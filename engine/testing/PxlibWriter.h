#pragma once
// A second writer of Paradox tables for tests only: Debian's pxlib writes a
// table as other Paradox software leaves it (its own header, no primary
// index, a .MB whose last block ends with the last byte it uses), so a test
// can check that what another implementation wrote reads and converts as
// what our engine writes. Never linked into the product.
//
// The table is unkeyed; a blob field's values go to NAME.MB beside it. Values
// follow engine/Value.h for the kinds the old data uses: A D T S I + $ N @ L
// M B F. A null stays all zero bytes, as the format stores it. pxlib writes
// every value except two that its writers would change, which are written as
// the format gives them: a logical false (0x80; pxlib's would be a null) and
// a number or money -0 (pxlib's would be 0).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/Value.h"

namespace dorven::engine::testing {

// Writes `records` (values in field order) as the table `table` with
// `fields` in `codePage`, replacing any table of that name. Throws
// std::runtime_error naming the file when pxlib refuses, and
// std::invalid_argument for a kind or value the helper does not write.
void writeWithPxlib(const std::filesystem::path& table, const std::vector<FieldDefinition>& fields,
                    const std::vector<std::vector<Value>>& records, std::uint16_t codePage);

}  // namespace dorven::engine::testing
