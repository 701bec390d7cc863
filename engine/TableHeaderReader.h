#pragma once
// Reading the header of an open .DB file, for the engine's readers and
// writers. Private to the engine: the layers above see a table's header
// through TableReader and TableWriter.

#include <filesystem>

#include "engine/Header.h"
#include "platform/Storage.h"

namespace dorven::engine {

// Reads and checks the header. Throws CorruptFileError naming `path`, platform::IoError.
TableHeader readTableHeader(const platform::ReadableFile& file, const std::filesystem::path& path);

}  // namespace dorven::engine
