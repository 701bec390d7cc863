#include "platform/DriveMap.h"

#include <cstdlib>
#include <system_error>

namespace dorven::platform {

// Follows the convention of people who run Windows programs on this host: a
// Wine-style prefix whose "dosdevices" folder holds one entry per drive
// ("c:" -> ../drive_c, "z:" -> /) and whose "unc" folder, when there is one,
// holds the network shares as server/share. Without one, C: is the default
// prefix's drive_c and Z: the host's root, so every host folder has a drive
// path, and network paths lead nowhere.
DriveMap hostDriveMap() {
  // WINEPREFIX and HOME are read only to find where the drives are.
  const char* home = std::getenv("HOME");
  const char* winePrefix = std::getenv("WINEPREFIX");
  const std::filesystem::path defaultPrefix =
      (home != nullptr && *home != '\0') ? std::filesystem::path(home) / ".wine" : std::filesystem::path();
  const std::filesystem::path prefix =
      (winePrefix != nullptr && *winePrefix != '\0') ? std::filesystem::path(winePrefix) : defaultPrefix;

  std::vector<DriveMap::Drive> drives;
  std::error_code error;
  if (!prefix.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(prefix / "dosdevices", error)) {
      const std::string name = entry.path().filename().string();
      const bool isDrive = name.size() == 2 && name[1] == ':' &&
                           ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
      if (isDrive) drives.emplace_back(name[0], entry.path());
    }
  }
  if (drives.empty()) {
    if (!defaultPrefix.empty()) drives.emplace_back('C', defaultPrefix / "drive_c");
    drives.emplace_back('Z', "/");
  }
  std::optional<std::filesystem::path> network;
  if (!prefix.empty() && std::filesystem::is_directory(prefix / "dosdevices/unc", error))
    network = prefix / "dosdevices/unc/";
  return DriveMap(drives, network);
}

}  // namespace dorven::platform
