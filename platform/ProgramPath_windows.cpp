#include "platform/ProgramPath.h"

#include <windows.h>

#include <string>

#include "platform/Storage.h"

namespace dorven::platform {

std::filesystem::path programPath() {
  // The call cuts the path short without saying how long it is: grow until it fits.
  for (DWORD capacity = MAX_PATH;; capacity *= 2) {
    std::wstring buffer(capacity, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), capacity);
    if (length == 0) throw IoError("", "cannot read the program's own path");
    if (length < capacity) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
  }
}

}  // namespace dorven::platform
