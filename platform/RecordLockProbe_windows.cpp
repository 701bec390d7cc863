#include "platform/RecordLockProbe.h"

#include "platform/FileError.h"
#include "platform/PlainFile_windows.h"

namespace dorven::platform {

bool recordLockedByAnother(const DriveMap& drives, std::string_view path) {
  const std::filesystem::path host = drives.hostPath(path);
  PlainOpen opened =
      openPlainFile(host, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (opened.refusal) throw FileError(std::string(path), *opened.refusal + " (" + host.string() + ")");
  if (!opened.handle.valid()) {
    // Gone since it was listed: its program has let go of it.
    if (isMissingError(opened.error)) return false;
    // Held open without sharing: its program is using it.
    if (isSharingError(opened.error)) return true;
    throw FileError(std::string(path),
                    "cannot open to look for locks: " + errorTextOf(opened.error) + " (" + host.string() + ")");
  }
  // An exclusive lock over every byte a program can lock conflicts with any
  // lock another handle holds, shared or exclusive; it is given back at once.
  OVERLAPPED whole{};
  if (::LockFileEx(opened.handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    ::UnlockFileEx(opened.handle.get(), 0, MAXDWORD, MAXDWORD, &whole);
    return false;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return true;
  throw FileError(std::string(path), "cannot look for locks: " + errorTextOf(error) + " (" + host.string() + ")");
}

}  // namespace dorven::platform
