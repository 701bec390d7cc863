/*
 * Keeps a folder to one conversion by locking a file of fixed name inside it. The constructor maps
 * that file's drive path to a host path and asks storage for the lock; no lock means the folder is
 * in use, while a failure is reported under the drive path.
 */
#include "platform/FolderLock.h"

#include "platform/DrivePath.h"

namespace dorven::platform {

namespace {

std::string lockFileOf(std::string_view folder) {
  DrivePath path = DrivePath::parse(folder);
  path.components.emplace_back(kFolderLockFileName);
  return path.text();
}

}  // namespace

FolderLock::FolderLock(Storage& storage, const DriveMap& drives, std::string_view folder) : storage_(&storage) {
  const std::string shown = lockFileOf(folder);
  const std::filesystem::path host = drives.hostPath(shown);
  try {
    held_ = storage.lockFile(host);
  } catch (const IoError& error) {
    throw FileError(shown, error.reason() + " (" + host.string() + ")");
  }
  if (!held_) throw FolderInUseError(DrivePath::parse(folder).text(), "another conversion is using it");
}

FolderLock::~FolderLock() = default;
FolderLock::FolderLock(FolderLock&&) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&&) noexcept = default;

bool FolderLock::holds(const DriveMap& drives, std::string_view folder) const {
  try {
    const std::optional<EntryInfo> info = storage_->examine(drives.hostPath(lockFileOf(folder)), Links::DoNotFollow);
    // Compared by identity, because a lock file deleted and created anew has the same name but is
    // not the file locked here.
    return info && info->identity == held_->identity();
  } catch (const FileError&) {
    return false;
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace dorven::platform
