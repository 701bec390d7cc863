#pragma once
// A Windows-style absolute path such as "C:\DORVENHA\DORVENL.INI", taken apart
// into its drive letter and folder and file names. Both "\" and "/" separate,
// empty and "." segments are dropped, ".." removes the segment before it and
// stops at the drive's root, as Windows does.

#include <string>
#include <string_view>
#include <vector>

namespace dorven::platform {

struct DrivePath {
  char drive = 'C';                     // always upper case
  std::vector<std::string> components;  // empty for the drive's root

  // Throws FileError when text does not begin with a drive letter and a
  // colon followed by a separator or by nothing.
  static DrivePath parse(std::string_view text);

  // "C:\" for a root, else "C:\A\B" without a trailing backslash, as a
  // folder chooser gives folders.
  std::string text() const;
};

}  // namespace dorven::platform
