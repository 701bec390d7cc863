// Emptying the target folder and filling it with the template tables. These
// work on whole files and report nothing: what resists deletion stays, an
// existing target is never overwritten, and the run judges the result by
// comparing the target with the templates afterwards (TemplatesPlaced.cpp).

#include <exception>

#include "app/Mainmenu.h"
#include "app/TargetFolderContents.h"
#include "platform/FileFunctions.h"
#include "platform/FolderLock.h"
#include "platform/NameCase.h"
#include "platform/StorageCopy.h"

namespace dorven::app {

void TMain::DeleteAnyTablesintargetdirectory() { DeleteThesefiles(RunSettings.NewDataDir + "*.*"); }

// Every name found is joined to the target folder, whatever folder mask names.
// The run's lock file stays: it is held, and deleting it would let the next
// run lock a new file while this one still holds the old. Each other file
// deleted is kept for the run's log and report.
void TMain::DeleteThesefiles(const std::string& mask) {
  deletedOtherFiles_.clear();
  platform::FileSearch search = platform::findFirst(env_.storage, env_.drives, mask, platform::faAnyFile);
  for (bool found = search.found(); found; found = search.findNext()) {
    const std::string& name = search.entry().name;
    if (platform::sameNameIgnoringCase(name, platform::kFolderLockFileName)) continue;
    try {
      platform::deleteFile(env_.storage, env_.drives, RunSettings.NewDataDir + name);
      if (!IsTableOrCompanionFile(name)) deletedOtherFiles_.push_back(name);
    } catch (const std::exception&) {
      // Folders, read-only files and files in use stay.
    }
  }
  search.findClose();
}

std::vector<std::string> TMain::otherFilesTheEmptyingDeletes() const {
  std::vector<std::string> others;
  for (const platform::FoundEntry& entry :
       platform::findFiles(env_.storage, env_.drives, RunSettings.NewDataDir + "*.*", platform::faAnyFile)) {
    if ((entry.attributes & (platform::faDirectory | platform::faReadOnly)) != 0) continue;
    if (!IsTableOrCompanionFile(entry.name)) others.push_back(entry.name);
  }
  return others;
}

void TMain::CopyemptyTablestotargetdirectory() {
  failedCopies_.clear();
  Copythesefiles(RunSettings.EmptyFilesDir, RunSettings.NewDataDir, "*.*");
}

// Not recursive: a sub-folder's entry fails to copy like a file would.
void TMain::Copythesefiles(const std::string& sourceFolder, const std::string& targetFolder,
                           const std::string& mask) {
  platform::FileSearch search =
      platform::findFirst(env_.storage, env_.drives, sourceFolder + mask, platform::faAnyFile);
  for (bool found = search.found(); found; found = search.findNext())
    MyCopyFile(sourceFolder + search.entry().name, targetFolder + search.entry().name);
  search.findClose();
}

// Through the target's storage, so that a failing disk there is a failing
// disk here too.
void TMain::MyCopyFile(const std::string& source, const std::string& target) {
  try {
    platform::copyFileThrough(Database2.storage(), env_.drives.hostPath(source), env_.drives.hostPath(target));
  } catch (const std::exception& error) {
    // An existing target, a folder or an unreadable source: nothing is copied.
    failedCopies_[target] = error.what();
  }
}

}  // namespace dorven::app
