/*
 * Holds a folder by taking an exclusive lock on a fixed-name file inside it. The constructor forms
 * the lock file's drive path, opens or creates the file, notes its volume and file id, and only
 * then asks for the lock. holds() looks up the lock file of another path afresh and compares those
 * two numbers, so two spellings of one folder match.
 */
#include "platform/FolderLock.h"

#include "platform/DrivePath.h"
#include "platform/PlainFile_windows.h"

namespace dorven::platform {

namespace {

std::string lockFileOf(std::string_view folder) {
  DrivePath path = DrivePath::parse(folder);
  path.components.emplace_back(kFolderLockFileName);
  return path.text();
}

[[noreturn]] void failError(const std::string& shown, const std::filesystem::path& host, const std::string& what,
                            DWORD error) {
  throw FileError(shown, what + ": " + errorTextOf(error) + " (" + host.string() + ")");
}

bool identityOf(const std::filesystem::path& host, HandleInfo& info) {
  // Full sharing and attribute access alone let this open stand beside the handle that holds the
  // lock. OPEN_EXISTING keeps a mere question from creating a lock file, and a link is examined
  // itself, not its target.
  Handle handle(::CreateFileW(win32Path(host).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return handle.valid() && examineHandle(handle.get(), info);
}

}  // namespace

// A LockFileEx lock belongs to the handle: it conflicts with another handle
// of this process too, and Windows drops it when the process ends.
struct FolderLock::Held {
  Handle handle;
  std::uint64_t volume = 0;
  std::uint64_t fileId = 0;
};

FolderLock::FolderLock(const DriveMap& drives, std::string_view folder) {
  const std::string shown = lockFileOf(folder);
  const std::filesystem::path host = drives.hostPath(shown);
  // Others may open the file: only the lock keeps a second run out.
  PlainOpen opened = openPlainFile(host, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
  if (opened.refusal) throw FileError(shown, "the lock file is " + *opened.refusal + " (" + host.string() + ")");
  if (!opened.handle.valid()) failError(shown, host, "cannot open the lock file", opened.error);
  HandleInfo info;
  if (!examineHandle(opened.handle.get(), info))
    failError(shown, host, "cannot examine the lock file", ::GetLastError());
  // Owned by held_ before the lock is tried, so a throw below closes the handle with it.
  held_.reset(new Held{std::move(opened.handle), info.volume, info.fileId});
  // Offset 0 and the largest length cover any size; Windows lets a range reach past the end, so an
  // empty file can be locked.
  OVERLAPPED whole{};
  if (::LockFileEx(held_->handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
    return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
    throw FolderInUseError(DrivePath::parse(folder).text(), "another conversion is using it");
  failError(shown, host, "cannot lock the lock file", error);
}

FolderLock::~FolderLock() = default;
FolderLock::FolderLock(FolderLock&&) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&&) noexcept = default;

bool FolderLock::holds(const DriveMap& drives, std::string_view folder) const {
  try {
    HandleInfo info;
    // A file id is unique only within its volume, so both must match. A moved-from lock has no
    // held_ and must not be asked.
    return identityOf(drives.hostPath(lockFileOf(folder)), info) && info.volume == held_->volume &&
           info.fileId == held_->fileId;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace dorven::platform
