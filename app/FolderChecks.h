#pragma once
// Questions about drive paths that the window asks of its storage as Windows
// answers them: a path that cannot be reached (no drive mapping, no drive
// path at all) names no file or folder, rather than failing.

#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::app {

bool FileExistsAt(platform::Storage& storage, const platform::DriveMap& drives, std::string_view path);
bool FolderExistsAt(platform::Storage& storage, const platform::DriveMap& drives, std::string_view path);

// Asked of the host's identities of the folders and of their parents, never
// of the spelling: links, mounts, case, `..` and a trailing backslash all
// reach the same answer. False when either path cannot be mapped.
// IsSameOrInsideFolder: folder is other, lies below it, or would be created
// below it.
bool IsSameOrInsideFolder(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                          std::string_view other);
bool IsSameFolder(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                  std::string_view other);

// True when a probe file placed in folder shows up in one of others, which
// catches one folder that the host shows under two identities (see
// platform::probeShowsIn). False when folder cannot be mapped or does not
// exist; others that cannot be mapped are not looked in. Throws IoError when
// the probe cannot be placed or removed.
bool ProbeShowsIn(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                  const std::vector<std::string>& others);

// folder followed by a backslash unless it already ends in one.
std::string WithBackslash(std::string_view folder);

}  // namespace dorven::app
