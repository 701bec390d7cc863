#pragma once
// Names of the companion files of a table (.MB, .PX) the engine creates.
// Private to the engine.

#include <filesystem>
#include <string>

#include "platform/Storage.h"

namespace dorven::engine {

// The name a new companion with extension `lowerExtension` (".mb") takes: the
// table's name in the case of the table's extension.
std::filesystem::path newCompanionName(const std::filesystem::path& table, const std::string& lowerExtension);

// The companion on disk, its name matched without regard to case, or else
// the name a new one takes.
std::filesystem::path existingOrNewCompanion(platform::Storage& storage, const std::filesystem::path& table,
                                             const std::string& lowerExtension);

}  // namespace dorven::engine
