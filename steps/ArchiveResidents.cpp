// Moving residents who left before the chosen day into archive tables.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ArchiveMove.h"
#include "app/ArchiveTableName.h"
#include "app/Mainmenu.h"
#include "common/Procsfx.h"
#include "engine/TableCheck.h"
#include "platform/FileFunctions.h"
#include "platform/IniFile.h"
#include "tables/StorageFailure.h"

namespace dorven::app {

namespace {

constexpr const char* kSelection = "select * from appres where (\"appres\".dateout < :CutOffdate )";

// Each selected resident's KeyNo as the plan records it, empty when blank.
std::vector<std::string> selectedKeys(tables::Dataset& selection) {
  std::vector<std::string> keys;
  for (selection.first(); !selection.eof(); selection.next()) {
    const tables::Field* key = selection.findField("KeyNo");
    keys.push_back(key == nullptr || key->isNull() ? std::string() : key->asString());
  }
  return keys;
}

}  // namespace

void TMain::ArchiveResidents(const Control*) {
  if (!ArchiveCheckBox.checked()) return;
  DoLog("Archiving", true);
  const DateTime cutOff = DateTimePicker2.date();
  SetCursor(Cursor::Busy);
  try {
    Query4.close();
    Query4.setSql({kSelection});
    Query4.setParamDate("cutoffdate", cutOff);
    Query4.open();
    if (!Query4.eof()) {
      ArchiveandDelete(Table13, kOldResidentsTable);
      Query4.close();
      Query4.clearSql();
      SetCursor(Cursor::Normal);
      if (!archiveMoveFailed_) {
        platform::IniFile settings(env_.drives.hostPath(settingsFileOf(RunSettings.NewDataDir)), env_.storage);
        settings.writeString("Archiving", "Archived up to", DateToText(cutOff));
      }
    }
    DoLog("Archiving", false);
  } catch (...) {
    // The selection is done with once the step has failed; left open, it
    // would keep the residents table's file from being replaced or deleted
    // on Windows.
    Query4.close();
    SetCursor(Cursor::Normal);
    throw;
  }
  SetCursor(Cursor::Normal);
}

// A failure is undone. One of the data (counts that disagree, a key
// violation) is reported and the run goes on; a storage failure, or a move
// that cannot be undone, ends the run, since the later steps would fail the
// same way or read residents who are in both tables or in neither.
void TMain::ArchiveandDelete(tables::Table& table, const std::string& TableName) {
  archiveMoveFailed_ = false;
  std::optional<ArchiveMove> move;
  std::string stage = "choosing the archive table";
  try {
    DoLog("Archiving/Deleting", true);
    const std::string prefix = "ARC" + TableName.substr(3, 3);
    const std::vector<platform::FoundEntry> found =
        platform::findFiles(Database1.storage(), env_.drives, NetFileFolder(Session) + prefix + "*.db",
                            platform::faAnyFile);
    // The search also finds copies and near names (ARCRES01bak.DB): the last
    // found is the last that truly names an archive table.
    std::optional<std::string> lastFound;
    for (const platform::FoundEntry& entry : found)
      if (isArchiveTableName(prefix, entry.name)) lastFound = entry.name;
    // Archive tables are opened in the version 2 folder, so that is where a
    // name is taken to hold a table, whatever folder the search looked in.
    const ArchiveChoice choice = chooseArchiveTable(
        prefix, lastFound,
        [&](const std::string& name) -> std::optional<std::uint64_t> {
          const std::filesystem::path file = Database1.tableFile(name);
          if (!Database1.storage().exists(file)) return std::nullopt;
          return Database1.storage().openRead(file)->size();
        });
    if (choice.append) {
      // Residents go only into an archive table that is whole, blobs included.
      stage = "checking " + choice.tableName + " before appending to it";
      engine::checkTableStructure(Database1.storage(), Database1.tableFile(choice.tableName));
    }

    stage = "recording the plan of the move into " + choice.tableName;
    move.emplace(Database1.storage(), Database1.hostFolder(),
                 ArchivePlan{choice.tableName, choice.append, TableName, selectedKeys(Query4)});
    const std::size_t selected = move->plan().residents.size();

    stage = "copying the residents into " + choice.tableName;
    BatchMove2.setDestination(table);
    BatchMove2.setMode(choice.append ? tables::BatchMode::Append : tables::BatchMode::Copy);
    table.setTableName(choice.tableName);
    BatchMove2.execute();
    if (static_cast<std::size_t>(BatchMove2.movedCount()) != selected)
      throw ArchiveMoveError(Database1.tableFile(choice.tableName),
                                    std::to_string(BatchMove2.movedCount()) + " residents copied of " +
                                        std::to_string(selected) + " selected");
    PackParadoxTable(table, Database1);

    stage = "deleting the archived residents from " + TableName;
    table.setTableName(TableName);
    BatchMove2.setMode(tables::BatchMode::Delete);
    BatchMove2.execute();
    if (static_cast<std::size_t>(BatchMove2.movedCount()) != selected)
      throw ArchiveMoveError(Database1.tableFile(TableName),
                                    std::to_string(BatchMove2.movedCount()) + " residents deleted of " +
                                        std::to_string(selected) + " archived");
    table.close();
    PackParadoxTable(table, Database1);

    stage = "completing the move";
    move->commit();
    DoLog("Archiving/Deleting", false);
  } catch (const std::exception& error) {
    archiveMoveFailed_ = true;
    table.close();
    const std::string failure = "Archiving failed while " + stage + ": " + error.what();
    try {
      // Without a move its start failed: recovery then deletes what that
      // start left, and reaches the storage again, so that a storage gone
      // for good ends the run here rather than passing for a handled failure.
      if (move)
        move->undo();
      else
        recoverArchiveMove(Database1.storage(), Database1.hostFolder());
    } catch (const std::exception& undoError) {
      Memo1.add("WARNING " + failure + "; undoing it failed: " + undoError.what());
      throw ArchiveMoveError(Database1.hostFolder() / kArchivePlanFile,
                                    failure + "; undoing it failed (" + undoError.what() +
                                        "), it is undone when a conversion next starts");
    }
    // A failing storage would fail the later steps too: the run ends here,
    // the move undone, with this one message.
    if (tables::isStorageFailure(error)) std::throw_with_nested(std::runtime_error(failure + "; no resident was moved"));
    Memo1.add("WARNING " + failure + "; no resident was moved");
    env_.dialogs.showMessage(failure + "\rNo resident was moved.");
  }
}

}  // namespace dorven::app
