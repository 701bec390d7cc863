#pragma once
// One conversion at a time on a folder: a run holds the lock of the old folder
// and of the target from its first question to its last log line, so that no
// second run, in this process or another, reads or changes either meanwhile.

#include <optional>
#include <string>

#include "platform/DriveMap.h"
#include "platform/FolderLock.h"
#include "platform/Storage.h"

namespace dorven::app {

class RunLocks {
 public:
  // Locks the old folder, then the target (once, when both are the same
  // folder). Throws RunRefusal naming the folder when another run holds
  // either lock or a lock file cannot be created there (a folder that does
  // not exist among them); nothing else in either folder has changed then.
  // The locks are taken through storage, which must outlive them.
  RunLocks(platform::Storage& storage, const platform::DriveMap& drives, const std::string& oldFolder,
           const std::string& target);

 private:
  platform::FolderLock old_;
  std::optional<platform::FolderLock> target_;
};

}  // namespace dorven::app
