// Putting back what a crashed run left half done in the old folder, before a
// run reads or changes anything there.

#include <filesystem>
#include <string>

#include "app/ArchiveMove.h"
#include "app/Mainmenu.h"
#include "app/RunRefusal.h"
#include "engine/FamilyRewrite.h"
#include "tables/DatabaseError.h"

namespace dorven::app {

void TMain::RecoverOldFolder() {
  std::filesystem::path folder;
  try {
    folder = Database1.hostFolder();
  } catch (const tables::FolderNotFoundError&) {
    return;  // no old folder: no run left anything there
  }
  platform::Storage& storage = Database1.storage();
  // Everything is checked before anything is changed, so that leftovers
  // which do not prove their state leave the folder as the crash left it.
  try {
    checkArchiveRecovery(storage, folder);
    engine::checkFolderRecovery(storage, folder);
  } catch (const engine::UnprovenLeftoversError& error) {
    throw RunRefusal("The old folder holds files left by an interrupted conversion that do not match their record: " +
                     std::string(error.what()) +
                     ". Nothing was deleted or put back. Keep a copy of the folder and have its tables checked "
                     "before removing these files, then convert again.");
  }
  // The move first: undoing it puts both its tables back whole, the rewrites
  // of its packs included; then the rewrites of every other table.
  if (const auto undone = recoverArchiveMove(storage, folder)) {
    archivingUndoneAtStart_ = true;
    Memo1.add("WARNING An archiving into " + undone->archiveTable + " was interrupted; it has been undone, " +
              std::to_string(undone->residents.size()) + " residents are back in " + undone->residentsTable);
  }
  engine::recoverFolder(storage, folder);
}

}  // namespace dorven::app
