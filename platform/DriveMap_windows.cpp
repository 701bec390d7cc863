#include "platform/DriveMap.h"

#include <windows.h>

namespace dorven::platform {

// On Windows a drive path is the host path: each drive the system has stands
// for its own root, and a network path is its own host path.
DriveMap hostDriveMap() {
  std::vector<DriveMap::Drive> drives;
  const DWORD present = ::GetLogicalDrives();
  for (int index = 0; index < 26; ++index) {
    if ((present & (DWORD{1} << index)) == 0) continue;
    const char letter = static_cast<char>('A' + index);
    drives.emplace_back(letter, std::filesystem::path(std::string{letter, ':', '\\'}));
  }
  return DriveMap(drives, std::filesystem::path(LR"(\\)"));
}

}  // namespace dorven::platform
