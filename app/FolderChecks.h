#pragma once
// Questions about drive paths that the window asks as Windows answers them: a
// path that cannot be reached (no drive mapping, no drive path at all) names
// no file or folder, rather than failing.

#include <string_view>

#include "platform/DriveMap.h"

namespace dorven::app {

bool FileExistsAt(const platform::DriveMap& drives, std::string_view path);
bool FolderExistsAt(const platform::DriveMap& drives, std::string_view path);

// True when folder is the same host folder as other, or lies below it, once
// both are mapped and their links resolved; false when either cannot be mapped.
bool IsSameOrInsideFolder(const platform::DriveMap& drives, std::string_view folder, std::string_view other);
bool IsSameFolder(const platform::DriveMap& drives, std::string_view folder, std::string_view other);

// folder followed by a backslash unless it already ends in one.
std::string WithBackslash(std::string_view folder);

}  // namespace dorven::app
