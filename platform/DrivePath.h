#pragma once
// A Windows-style absolute path such as "C:\DORVENHA\DORVENL.INI", or a
// network path such as "\\server\share\DATA", taken apart into its drive
// letter (or server and share) and folder and file names. Both "\" and "/"
// separate, empty and "." segments are dropped, ".." removes the segment
// before it and stops at the drive's root or the share, as Windows does.

#include <string>
#include <string_view>
#include <vector>

namespace dorven::platform {

struct DrivePath {
  char drive = 'C';                     // always upper case; unused for a network path
  std::string server;                   // of a network path; empty for a drive path
  std::string share;                    // of a network path
  std::vector<std::string> components;  // empty for the drive's root or the share

  // Throws FileError when text begins neither with a drive letter and a
  // colon followed by a separator or by nothing, nor with two separators, a
  // server and a share ("\\?\" and "\\.\" device paths are no network paths).
  static DrivePath parse(std::string_view text);

  bool isNetwork() const { return !server.empty(); }

  // "C:\" for a root, else "C:\A\B" without a trailing backslash, as a
  // folder chooser gives folders; "\\server\share" or "\\server\share\A".
  std::string text() const;
};

}  // namespace dorven::platform
