#pragma once
// One run of this program at a time on a folder: an exclusive lock on a file
// of fixed name inside the folder, taken without waiting and held by one open
// of that file. Any other open conflicts with it, in this process or another
// (on another machine too, where the file system carries locks), and the
// operating system drops it when the process ends, however it ends.
//
// The lock file is created empty when missing and never deleted: a run that
// deleted it would let the next two runs lock two different files.

#include <memory>
#include <string_view>

#include "platform/DriveMap.h"
#include "platform/FileError.h"
#include "platform/Storage.h"

namespace dorven::platform {

// No table search matches this name; the target's emptying passes it over.
inline constexpr const char* kFolderLockFileName = "DORVENCONV.LOCK";

// Another open holds the folder's lock; carries the folder.
class FolderInUseError : public FileError {
 public:
  using FileError::FileError;
};

class FolderLock {
 public:
  // Locks the folder at drive path `folder` through storage
  // (Storage::lockFile), which must outlive the lock; its lock file is found
  // without regard to case. Throws FolderInUseError when another open holds
  // the lock, and FileError, naming the lock file, when that file cannot be
  // created or opened (a missing or read-only folder, a folder or link of
  // that name) or is not a plain file.
  FolderLock(Storage& storage, const DriveMap& drives, std::string_view folder);
  ~FolderLock();  // releases the lock; the file stays
  FolderLock(FolderLock&&) noexcept;
  FolderLock& operator=(FolderLock&&) noexcept;

  // True when the lock file of `folder` is the file this lock holds: the
  // same folder, whatever path reaches it. False when it cannot be examined.
  bool holds(const DriveMap& drives, std::string_view folder) const;

 private:
  Storage* storage_;
  std::unique_ptr<FileLock> held_;
};

}  // namespace dorven::platform
