// The check of the old tables at a run's start: every table the run will open
// in the old folder holds what its header promises before anything changes.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/IdenticalTables.h"
#include "app/Mainmenu.h"
#include "app/RunRefusal.h"
#include "engine/Errors.h"
#include "engine/TableCheck.h"
#include "platform/Storage.h"
#include "tables/DatabaseError.h"

namespace dorven::app {

namespace {

// Read by the steps: the residents, rooms and ledger, and the archive tables
// that the residents step converts.
constexpr std::array<const char*, 7> kStepTables{"APPRES.DB",   "APPROOMS.DB", "APPACC.DB",  "ARCRES01.DB",
                                                 "ARCRES02.DB", "ARCRES03.DB", "ARCRES04.DB"};

}  // namespace

// A table that is not there is left to the step that opens it, which passes
// over the side tables and names the others.
void TMain::checkOldTables() {
  std::filesystem::path folder;
  try {
    folder = Database1.hostFolder();
  } catch (const tables::FolderNotFoundError&) {
    return;  // no old folder: the first step names it
  }
  std::vector<std::string> names(kStepTables.begin(), kStepTables.end());
  for (const std::string& name : IdenticalTableFiles()) names.push_back(name);
  platform::Storage& storage = Database1.storage();
  for (const std::string& name : names) {
    try {
      const std::filesystem::path file = Database1.tableFile(name);
      if (storage.exists(file)) engine::checkTableStructure(storage, file);
    } catch (const engine::EngineError& error) {
      throw RunRefusal(error.what());
    } catch (const platform::IoError& error) {
      throw RunRefusal(error.what());
    }
  }
}

}  // namespace dorven::app
