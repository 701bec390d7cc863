#pragma once
// The host's half of resolving drive paths: the names in a host folder, read
// often enough that they skip the Storage's examination of each entry.
// Private to the platform layer.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dorven::platform {

// Calls visit with the name of each entry of folder but "." and "..", cheaply
// enough to run once per name resolved; false when the folder does not exist
// or is not a folder. `shown` is the drive path a FileError names.
bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit);

}  // namespace dorven::platform
