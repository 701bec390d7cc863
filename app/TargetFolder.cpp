// Emptying the target folder and filling it with the template tables. These
// work on whole files and report nothing: what resists deletion stays, an
// existing target is never overwritten, and the run judges the result by
// comparing the target with the templates afterwards (TemplatesPlaced.cpp).

#include <exception>

#include "app/Mainmenu.h"
#include "platform/FileFunctions.h"
#include "platform/FolderLock.h"
#include "platform/NameCase.h"
#include "platform/StorageCopy.h"

namespace dorven::app {

void TMain::DeleteAnyTablesintargetdirectory() { DeleteThesefiles(RunSettings.NewDataDir + "*.*"); }

// Every name found is joined to the target folder, whatever folder mask names.
// The run's lock file stays: it is held, and deleting it would let the next
// run lock a new file while this one still holds the old.
void TMain::DeleteThesefiles(const std::string& mask) {
  platform::FileSearch search = platform::findFirst(env_.drives, mask, platform::faAnyFile);
  for (bool found = search.found(); found; found = search.findNext()) {
    if (platform::sameNameIgnoringCase(search.entry().name, platform::kFolderLockFileName)) continue;
    try {
      platform::deleteFile(env_.drives, RunSettings.NewDataDir + search.entry().name);
    } catch (const std::exception&) {
      // Folders, read-only files and files in use stay.
    }
  }
  search.findClose();
}

void TMain::CopyemptyTablestotargetdirectory() {
  failedCopies_.clear();
  Copythesefiles(RunSettings.EmptyFilesDir, RunSettings.NewDataDir, "*.*");
}

// Not recursive: a sub-folder's entry fails to copy like a file would.
void TMain::Copythesefiles(const std::string& sourceFolder, const std::string& targetFolder,
                           const std::string& mask) {
  platform::FileSearch search = platform::findFirst(env_.drives, sourceFolder + mask, platform::faAnyFile);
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
