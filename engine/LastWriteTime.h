#pragma once
// Giving a table the moment it was last written. The engine stamps a table
// with the time of its last flush; data made to stand for older data carries
// a time of its own.

#include <cstdint>
#include <filesystem>

#include "platform/Storage.h"

namespace dorven::engine {

// Rewrites the header of `file` (a closed table) whole, with `unixSeconds` as
// its last write time and the family stamp derived from it, and syncs it.
// Throws CorruptFileError, platform::IoError.
void setLastWriteTime(platform::Storage& storage, const std::filesystem::path& file, std::uint32_t unixSeconds);

}  // namespace dorven::engine
