#pragma once
// The Windows half of opening only plain files of their own, and what every
// Windows platform file shares: paths as Windows takes them, error texts and
// codes, and the retry of a file another program holds open for a moment.
// Private to the Windows platform files.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace dorven::platform {

// The path made absolute (on the current drive and folder) and normalised,
// with backslashes; a network path (`\\server\share\...`) stays one.
std::filesystem::path absoluteHostPath(const std::filesystem::path& path);

// The path as the wide Win32 calls take it: absolute, with the `\\?\` prefix
// (`\\?\UNC\` for a network path) so that no 260-character limit applies.
std::wstring win32Path(const std::filesystem::path& path);

// A Win32 error as the POSIX files word it: the C library's text and a
// generic code for the errors the program tells apart (a missing file, a
// full disk, an existing target...), the system's own text otherwise.
std::error_code errorCodeOf(DWORD error);
std::string errorTextOf(DWORD error);

// True for the errors of a path that leads nowhere (no such file, folder,
// drive or share).
bool isMissingError(DWORD error);

// True for the errors another program's open causes (a virus scanner's too).
bool isSharingError(DWORD error);

// Calls attempt until it returns anything but a sharing error, for about a
// second; returns the last error (ERROR_SUCCESS when it worked).
template <typename Attempt>
DWORD retryWhileShared(Attempt attempt);

// The refusal of a file that another program holds open, naming what failed.
std::string heldOpenText(const char* op);

// Closes the handle it owns.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void close() {
    if (valid()) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// What a handle tells of its file: attributes, link count and the 128-bit
// file identity folded into the 64 bits the platform layer keeps.
struct HandleInfo {
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  DWORD type = FILE_TYPE_DISK;
  std::uint64_t size = 0;
  std::uint64_t links = 1;
  std::uint64_t volume = 0;
  std::uint64_t fileId = 0;
};
// False, with GetLastError set, when the handle cannot be examined.
bool examineHandle(HANDLE handle, HandleInfo& info);

// "not a plain file (a symbolic link)" and the like; nothing for a regular
// file with one name. Reparse points (links, junctions) are refused as
// symbolic links are on POSIX.
std::optional<std::string> notPlainReason(const HandleInfo& info);

// The same for the entry at path itself (a reparse point is not followed);
// nothing when there is no entry there or it cannot be examined.
std::optional<std::string> notPlainReasonAt(const std::filesystem::path& path);

// The outcome of openPlainFile: a handle of a plain file, or why not.
struct PlainOpen {
  Handle handle;
  DWORD error = ERROR_SUCCESS;          // of a failed open or examination
  std::optional<std::string> refusal;  // the entry is there but not a plain file
};

// Opens path without following a reparse point, retrying while another
// program holds it, and keeps the handle only for a plain file of its own.
PlainOpen openPlainFile(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition);

// True when the entry at path has the read-only attribute.
bool hasReadOnlyAttribute(const std::filesystem::path& path);

template <typename Attempt>
DWORD retryWhileShared(Attempt attempt) {
  DWORD wait = 10;
  for (DWORD waited = 0;; waited += wait, wait = wait < 200 ? wait * 2 : wait) {
    const DWORD error = attempt();
    if (!isSharingError(error) || waited >= 1000) return error;
    ::Sleep(wait);
  }
}

}  // namespace dorven::platform
