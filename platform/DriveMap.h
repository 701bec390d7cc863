#pragma once
// Which host folder each drive letter stands for, so that the program can speak
// Windows-style drive paths on any host. Maps drive paths to host paths (names
// resolved without regard to case) and host paths back to drive paths.

#include <filesystem>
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
  // letter or for a letter given twice.
  explicit DriveMap(const std::vector<Drive>& drives);

  // The host path of a drive path, each name resolved against the real
  // entries (resolveNames). Throws FileError for text that is no drive path,
  // a drive without a mapping, or a name that matches two entries.
  std::filesystem::path hostPath(std::string_view drivePath) const;
  std::filesystem::path hostPath(const DrivePath& drivePath) const;

  // The drive path ("C:\" or "C:\A\B") of a host file or folder, taken from
  // the drive whose root (symbolic links resolved) is the longest one that
  // holds it. Throws FileError when no mapped root holds it.
  std::string drivePath(const std::filesystem::path& hostPath) const;

  // The mapped drive letters, in upper case and alphabetical order.
  std::vector<char> letters() const;

 private:
  struct Root {
    char drive;
    std::filesystem::path folder;  // absolute, symbolic links resolved
  };
  std::vector<Root> roots_;
};

// The host's own map. On POSIX hosts it follows a Wine-style prefix (see the
// implementation); tests build their own DriveMap instead.
DriveMap hostDriveMap();

}  // namespace dorven::platform
