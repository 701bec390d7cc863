#pragma once
// The half that depends on the host of FileFunctions, on host paths already resolved.
// `shown` is the drive path a FileError names. Private to the platform layer.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileFunctions.h"

namespace dorven::platform {

enum class HostKind { Missing, File, Folder };

// The folder's entries with their attributes, without "." and ".."; nothing
// when the folder does not exist or is not a folder.
std::optional<std::vector<FoundEntry>> listHostFolder(const std::filesystem::path& folder, const std::string& shown);

// Calls visit with the name of each entry of folder but "." and "..", cheaply
// enough to run once per name resolved; false when the folder does not exist
// or is not a folder.
bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit);

HostKind hostKind(const std::filesystem::path& path, const std::string& shown);
void deleteHostFile(const std::filesystem::path& path, const std::string& shown);
void copyHostFile(const std::filesystem::path& source, const std::string& shownSource,
                  const std::filesystem::path& target, const std::string& shownTarget);
void createHostFolder(const std::filesystem::path& path, const std::string& shown);

}  // namespace dorven::platform
