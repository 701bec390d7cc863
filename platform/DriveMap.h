#pragma once
// Which host folder each drive letter stands for, so that the program can speak
// Windows-style drive paths on any host, and where network paths
// ("\\server\share\...") lead. Maps drive paths to host paths (names
// resolved without regard to case) and host paths back to drive paths.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DrivePath.h"

namespace dorven::platform {

class DriveMap {
 public:
  using Drive = std::pair<char, std::filesystem::path>;  // letter, host folder

  // Letters in either case. Throws FileError for a character that is not a
  // letter or for a letter given twice. `network`, when given, is where
  // network paths lead: share \\server\share is the host folder of the text
  // `network` followed by server, a separator and share, so it ends in a
  // separator ("\\" on Windows; a Wine prefix's "dosdevices/unc/" elsewhere).
  // Without it, network paths lead nowhere on this host.
  explicit DriveMap(const std::vector<Drive>& drives, std::optional<std::filesystem::path> network = std::nullopt);

  // The host path of a drive or network path, each name resolved against the
  // real entries (resolveNames). Throws FileError for text that is no drive
  // path, a drive without a mapping, a network path where none leads, or a
  // name that matches two entries.
  std::filesystem::path hostPath(std::string_view drivePath) const;
  std::filesystem::path hostPath(const DrivePath& drivePath) const;

  // The drive path ("C:\" or "C:\A\B") of a host file or folder, taken from
  // the drive whose root (symbolic links resolved) is the longest one that
  // holds it; the network path ("\\server\share\A") of one that the
  // network leads to, as given. Throws FileError when no mapped root holds it.
  std::string drivePath(const std::filesystem::path& hostPath) const;

  // The mapped drive letters, in upper case and alphabetical order.
  std::vector<char> letters() const;

 private:
  struct Root {
    char drive;
    std::filesystem::path folder;  // absolute, symbolic links resolved
  };
  // The network path of hostPath as given, when it lies in a share.
  std::optional<std::string> networkPath(const std::filesystem::path& hostPath) const;

  std::vector<Root> roots_;
  std::optional<std::filesystem::path> network_;
};

// The host's own map. On POSIX hosts it follows a Wine-style prefix (see the
// implementation); tests build their own DriveMap instead.
DriveMap hostDriveMap();

}  // namespace dorven::platform
