#include "platform/NameResolver.h"

#include "platform/PlainFile_windows.h"
#include "platform/Utf8Path.h"

namespace dorven::platform {

namespace {

// The name on disk of the entry at path, which Windows finds without regard
// to case by looking the name up, not by listing its folder; nothing when
// there is none.
std::optional<std::wstring> nameOnDisk(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(win32Path(path).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return std::wstring(found.cFileName);
}

}  // namespace

// Each name is spelled as on disk, as on a POSIX host; one whose entry is
// missing keeps the name it was given, and so do all after it. A name with a
// wildcard is never looked up, so that it cannot match another entry.
std::filesystem::path resolveNames(const std::filesystem::path& root, const DrivePath& path) {
  std::filesystem::path host = root;
  bool folderExists = true;
  for (const std::string& component : path.components) {
    const std::filesystem::path given = pathFromUtf8(component);
    std::optional<std::wstring> found;
    if (folderExists && component.find_first_of("*?") == std::string::npos) found = nameOnDisk(host / given);
    folderExists = found.has_value();
    host /= found ? std::filesystem::path(*found) : given;
  }
  return host;
}

}  // namespace dorven::platform
