#pragma once
// Where a text without an equivalent in the other code page was met. The
// engine's converter knows only the character; the table knows the file, the
// record and the field, which the user needs to find and mend the value.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/Errors.h"

namespace dorven::tables {

// `cause` with the table's file, the record (its 0-based number in table
// order, shown from 1; nullopt for a record being appended) and the field
// put before it: "…/PEOPLE.DB: record 17, field "Surname": the character …".
engine::TextConversionError textConversionIn(const std::filesystem::path& file,
                                             std::optional<std::uint32_t> recordNumber, std::string_view fieldName,
                                             const engine::TextConversionError& cause);

}  // namespace dorven::tables
