/*
 * Rewords a conversion error so that its message starts with the place where it was met and ends
 * with the cause's own text.
 */
#include "tables/TextConversionFailure.h"

#include <string>

namespace dorven::tables {

engine::TextConversionError textConversionIn(const std::filesystem::path& file,
                                             std::optional<std::uint32_t> recordNumber, std::string_view fieldName,
                                             const engine::TextConversionError& cause) {
  const std::string record = recordNumber ? "record " + std::to_string(*recordNumber + 1) : "a new record";
  // Returned, not thrown, so raising it is left to the caller.
  return engine::TextConversionError(file.string() + ": " + record + ", field \"" + std::string(fieldName) +
                                     "\": " + cause.what());
}

}  // namespace dorven::tables
