#pragma once
// Finds the host file or folder that a drive path names.

#include <filesystem>

#include "platform/DrivePath.h"

namespace dorven::platform {

// The host path of path's components below the host folder root. Each
// component becomes the name of the entry of its folder that equals it without
// regard to case (one listing per component); a component with no such entry
// keeps the name it was given, and so do all after it. Throws FileError,
// naming both entries, when a component matches two entries that differ only
// in case, or when a folder on the way cannot be read. On Windows, whose file
// system matches names without regard to case itself, each name is looked up
// rather than listed, and no two entries can differ only in case.
std::filesystem::path resolveNames(const std::filesystem::path& root, const DrivePath& path);

}  // namespace dorven::platform
