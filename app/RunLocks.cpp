#include "app/RunLocks.h"

#include "app/RunRefusal.h"
#include "platform/FileError.h"

namespace dorven::app {

namespace {

platform::FolderLock lockFolder(platform::Storage& storage, const platform::DriveMap& drives,
                                const std::string& folder) {
  try {
    return platform::FolderLock(storage, drives, folder);
  } catch (const platform::FolderInUseError&) {
    throw RunRefusal("Another conversion is using the folder " + folder + ": wait until it has finished, then try again");
  } catch (const platform::FileError& error) {
    throw RunRefusal("The folder " + folder + " cannot be locked for the conversion: " + error.what());
  }
}

}  // namespace

RunLocks::RunLocks(platform::Storage& storage, const platform::DriveMap& drives, const std::string& oldFolder,
                   const std::string& target)
    : old_(lockFolder(storage, drives, oldFolder)) {
  // A target that is the old folder itself is refused before the locks, as
  // such; locking it twice would only report this run as another.
  if (!old_.holds(drives, target)) target_.emplace(lockFolder(storage, drives, target));
}

}  // namespace dorven::app
