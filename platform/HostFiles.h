#pragma once
// The host's half of resolving drive paths: the names in a host folder, read
// often enough that they skip the Storage's examination of each entry, and a
// host path with its links resolved. Private to the platform layer.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dorven::platform {

// Calls visit with the name of each entry of folder but "." and "..", cheaply
// enough to run once per name resolved; false when the folder does not exist
// or is not a folder. `shown` is the drive path a FileError names. POSIX
// only: Windows looks each name up instead (NameResolver_windows).
bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit);

// The absolute form of path with every link on the way resolved, as far as
// the path exists; the rest is appended as given. A path the host cannot
// resolve comes back absolute and normalized.
std::filesystem::path resolvedHostPath(const std::filesystem::path& path);

}  // namespace dorven::platform
