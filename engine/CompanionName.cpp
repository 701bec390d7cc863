#include "engine/CompanionName.h"

#include <algorithm>
#include <cctype>

#include "engine/BlobFile.h"

namespace dorven::engine {

std::filesystem::path newCompanionName(const std::filesystem::path& table, const std::string& lowerExtension) {
  const std::string ext = table.extension().string();
  const bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  std::string wanted = lowerExtension;
  if (upper) std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::toupper(c); });
  std::filesystem::path companion = table;
  return companion.replace_extension(wanted);
}

std::filesystem::path existingOrNewCompanion(platform::Storage& storage, const std::filesystem::path& table,
                                             const std::string& lowerExtension) {
  return findCompanionFile(storage, table, lowerExtension).value_or(newCompanionName(table, lowerExtension));
}

}  // namespace dorven::engine
