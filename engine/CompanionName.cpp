/*
 * Picks the path of a table's companion file, preferring one already on disk over a newly formed
 * name.
 */
#include "engine/CompanionName.h"

#include "engine/BlobFile.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

std::filesystem::path newCompanionName(const std::filesystem::path& table, const std::string& lowerExtension) {
  const std::string ext = table.extension().string();
  // The last character alone decides: ".dB" gives an upper-case extension, while ".Db" or no
  // extension gives a lower-case one.
  const bool upper = !ext.empty() && platform::isUpperAscii(ext.back());
  const std::string wanted = upper ? platform::upperAscii(lowerExtension) : lowerExtension;
  std::filesystem::path companion = table;
  return companion.replace_extension(wanted);
}

std::filesystem::path existingOrNewCompanion(platform::Storage& storage, const std::filesystem::path& table,
                                             const std::string& lowerExtension) {
  return findCompanionFile(storage, table, lowerExtension).value_or(newCompanionName(table, lowerExtension));
}

}  // namespace dorven::engine
