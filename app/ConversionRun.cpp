// The conversion run: the checks and questions before anything is touched,
// the fixed order of the steps with the log and both bars, and the marker.

#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DataInUse.h"
#include "app/FolderChecks.h"
#include "app/Mainmenu.h"
#include "app/RunLocks.h"
#include "app/RunRefusal.h"
#include "app/TargetFolderContents.h"
#include "app/TargetWritable.h"
#include "app/StartDate.h"
#include "common/Procsfx.h"
#include "platform/IniFile.h"
#include "tables/StorageFailure.h"
#include "tables/TableRestructure.h"

namespace dorven::app {

namespace {

constexpr const char* kMarkerSection = "Conversions";
constexpr const char* kMarkerKey = "To Ledvia";
constexpr const char* kVersion4Tables[] = {"appchg.db", "appchgst.db", "appwait.db"};

struct StepRow {
  const char* logText;
  void (TMain::*step)();
  int overallAfter;
};

// The steps after archiving, each followed by the overall bar's position.
constexpr StepRow kSteps[] = {
    {"Setting New Ledger Start Date", &TMain::SetNewLedgerStartDate, 5},
    {"Building Items Table", &TMain::BuildItemsTable, 10},
    {"Building Approoms Table", &TMain::BuildApproomsTable, 30},
    {"Building StdChg Table", &TMain::BuildStdChgTable, 40},
    {"Appres Arcres Tables", &TMain::DoalltheAppresArcResTables, 60},
    {"Building AppChg Table", &TMain::BuildAppChgTable, 70},
    {"Building Appacc Table", &TMain::BuildAppaccTable, 90},
    {"Copying Identical Tables", &TMain::CopyIdenticalTables, 100},
};

// Disables the controls for its lifetime, then gives each back the state it
// had: a click on a disabled control does nothing, so no second run can start
// and no folder can change under a run, and a view disables what they show.
class InputHeldOff {
 public:
  explicit InputHeldOff(std::initializer_list<Control*> controls) {
    for (Control* control : controls) {
      held_.emplace_back(control, control->enabled());
      control->setEnabled(false);
    }
  }
  ~InputHeldOff() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) it->first->setEnabled(it->second);
  }
  InputHeldOff(const InputHeldOff&) = delete;
  InputHeldOff& operator=(const InputHeldOff&) = delete;

 private:
  std::vector<std::pair<Control*, bool>> held_;
};

}  // namespace

void TMain::ConvertBtnClick(const Control* Sender) {
  const InputHeldOff heldOff{&Form, &ConvertBtn, &Button1, &DirectoryEdit1, &DirectoryEdit2};
  lastClick_ = ClickResult::Failed;
  // Nothing in the click creates the target (start-up does not create the one
  // it proposes for data on drive C), and a folder that does not exist cannot
  // be locked: without it there is no run and no question.
  if (!FolderExistsAt(env_.storage, env_.drives, RunSettings.NewDataDir)) {
    endTargetNotReady("does not exist: create it, or choose another folder for the converted data");
    return;
  }
  // A start date the run cannot use would stop it only after the old folder
  // had changed.
  try {
    CheckStartDate(DateTimePicker1.date());
  } catch (const RunRefusal& refusal) {
    refuseRun(refusal.what());
    return;
  }
  // Asked again here, before the locks put their file in either folder: the
  // old folder may have changed since the target was chosen, and a refused
  // target stays as it was.
  try {
    if (const auto refusal = refusedTarget(RunSettings.NewDataDir)) {
      Memo1.add("Not converted: " + *refusal);
      env_.dialogs.showRefusal(*refusal);
      lastClick_ = ClickResult::TargetRefused;
      return;
    }
  } catch (const std::exception& error) {
    endClickByError(error.what());
    return;
  }
  // The target must take files, Dorvenhall must have let go of the old data,
  // and no program may hold open a table the run changes; then both folders
  // stay this run's alone until the click ends.
  std::optional<RunLocks> locks;
  try {
    RefuseTargetNotWritable(env_.storage, env_.drives, RunSettings.NewDataDir);
    RefuseWhileDorvenhallUsesTheData(env_.storage, env_.drives, RunSettings.OldDataDir);
    RefuseWhileAnotherProgramHoldsTheTables(env_.storage, env_.drives, RunSettings.OldDataDir,
                                            OldTablesChangedInPlace(ArchiveCheckBox.checked()));
    locks.emplace(env_.storage, env_.drives, RunSettings.OldDataDir, RunSettings.NewDataDir);
  } catch (const RunRefusal& refusal) {
    refuseRun(refusal.what());
    return;
  }
  try {
    const std::string marker = readMarker();
    if (!marker.empty() &&
        !env_.dialogs.confirm("Data already converted on " + marker +
                              "\rAre you sure you want to perform the conversion again ?")) {
      lastClick_ = ClickResult::Declined;
      return;
    }
    if (!FolderExistsAt(env_.storage, env_.drives, RunSettings.EmptyFilesDir)) {
      Memo1.add("Not converted: Folder must exist: " + RunSettings.EmptyFilesDir);
      env_.dialogs.showRefusal("Folder must exist: " + RunSettings.EmptyFilesDir);
      lastClick_ = ClickResult::TemplatesMissing;
      return;
    }
    if (!Database1.connected()) env_.dialogs.showRefusal("database1 not connected");
    if (!Database2.connected()) env_.dialogs.showRefusal("database2 not connected");
  } catch (const std::exception& error) {
    endClickByError(error.what());
    return;
  }
  if (!CopyFilesConnectDatabase2()) return;
  if (!Database1.connected() || !Database2.connected()) {
    if (!Database1.connected()) Memo1.add("Not converted: database1 not connected");
    if (!Database2.connected()) Memo1.add("Not converted: database2 not connected");
    lastClick_ = ClickResult::NotConnected;
    return;
  }
  try {
    ConvertData(Sender);
    lastClick_ = lastRunEnd_.outcome == RunOutcome::Balanced ? ClickResult::Completed
                                                             : ClickResult::FinishedWithDifferences;
  } catch (const RunRefusal& refusal) {
    refuseRun(refusal.what());
  } catch (const std::exception& error) {
    abortRun(error.what());
  }
}

// Returns false, with lastClick_ saying why, when the user declines or the
// target does not hold every template whole afterwards; the latter is logged
// and shown, naming the file and the cause.
bool TMain::CopyFilesConnectDatabase2() {
  std::vector<std::string> otherFiles;
  try {
    otherFiles = otherFilesTheEmptyingDeletes();
  } catch (const std::exception& error) {
    endTargetNotReady("could not be prepared: " + std::string(error.what()));
    return false;
  }
  // No is the default: Enter must not empty a folder.
  if (!env_.dialogs.confirm(DeletionQuestion(RunSettings.NewDataDir, otherFiles), Answer::No)) {
    lastClick_ = ClickResult::Declined;
    return false;
  }
  std::string reason;
  try {
    DeleteAnyTablesintargetdirectory();
    CopyemptyTablestotargetdirectory();
    std::string missing;
    for (const char* table : kVersion4Tables) {
      if (FileExistsAt(env_.storage, env_.drives, RunSettings.NewDataDir + table)) continue;
      missing += (missing.empty() ? "" : ", ") + std::string(table);
    }
    if (!FolderExistsAt(env_.storage, env_.drives, RunSettings.NewDataDir)) {
      reason = "does not exist";
    } else if (const auto notPlaced = templateNotPlaced()) {
      reason = "could not be prepared: " + *notPlaced;
    } else if (!missing.empty()) {
      reason = "lacks " + missing;
    }
  } catch (const std::exception& error) {
    reason = "could not be prepared: " + std::string(error.what());
  }
  if (reason.empty()) return true;
  endTargetNotReady(reason);
  return false;
}

void TMain::endTargetNotReady(const std::string& reason) {
  const std::string folderAndReason = RunSettings.NewDataDir + " " + reason;
  Memo1.add("Not converted: the target folder " + folderAndReason);
  env_.dialogs.showRefusal("The target folder " + folderAndReason);
  lastClick_ = ClickResult::TargetNotReady;
}

void TMain::endClickByError(const std::string& message) {
  Memo1.add("Stopped by an error: " + message);
  env_.dialogs.showError(message);
}

void TMain::ConvertData(const Control* Sender) {
  Memo1.clear();
  archiveMoveFailed_ = false;
  archivingUndoneAtStart_ = false;
  lastReconciliation_.reset();
  lastRunEnd_ = {};
  DoLog("Converting", true);
  for (const std::string& name : deletedOtherFiles_) Memo1.add(DeletedFileLogLine(name));
  // A crash may have left tables mid-rewrite and residents in two tables or none.
  RecoverOldFolder();
  checkOldTables();
  CheckSettingsFile();
  // The old ledger table must bind to the version 2 layout with its added
  // columns; a table that already has them is left alone, and a fault of the
  // data here does not stop the run. A failing storage does: a column left
  // out by it would only stop the run later under another name. The next
  // run adds what is still missing, in the same order. The three changes
  // are one rewrite of the ledger, made under the last of their log lines.
  try {
    DoLog("Adding CTax to Appacc", true);
    DoLog("Adding CTax to Appacc", false);
    DoLog("Adding Misc to Appacc", true);
    DoLog("Adding Misc to Appacc", false);
    DoLog("Changing Reskeyno Appacc", true);
    tables::ChangeColumnsInOnePass(Database1, kOldLedgerTable, {{"CTax", "Money"}, {"Misc", "Money"}}, "Reskeyno");
    DoLog("Changing Reskeyno Appacc", false);
  } catch (const std::exception& error) {
    if (tables::isStorageFailure(error)) throw;
  }

  SetCursor(Cursor::Busy);
  ProgressBar1.setVisible(true);
  ProgressBar2.setVisible(true);
  ProgressBar1.setPosition(0);

  DoLog("Copying Source Files", true);
  CopySettingsFile();
  DoLog("Archiving", true);
  ArchiveResidents(Sender);
  for (const StepRow& row : kSteps) {
    DoLog(row.logText, true);
    (this->*row.step)();
    ProgressBar1.setPosition(row.overallAfter);
  }

  DoLog("Reconciliation", true);
  ReconcileConversion();
  finishRun();
}

// Only a run that balanced is marked as converted: a later run then asks
// before converting again, and Dorvenhall takes the data as converted. Any
// other end says what is wrong and where the report is, and leaves the window
// as a finished run does.
void TMain::finishRun() {
  SetCursor(Cursor::Normal);
  ProgressBar1.setVisible(false);
  ProgressBar2.setVisible(false);
  DoLog("Converting", false);
  const std::string message = OutcomeMessage(lastRunEnd_, RunSettings.NewDataDir + kReportFileName);
  if (lastRunEnd_.outcome != RunOutcome::Balanced) Memo1.add(message);
  env_.dialogs.showMessage(message);
  if (lastRunEnd_.outcome == RunOutcome::Balanced) writeMarker();
  reconnectDatabases();
}

bool TMain::archivingUndone() const {
  return archiveMoveFailed_ || (archivingUndoneAtStart_ && !ArchiveCheckBox.checked());
}

void TMain::SetNewLedgerStartDate() {
  RunSettings.LedgerStartDate = DateTimePicker1.date();
  RunSettings.LedgerStartMonthEnd = LastDayOfMonth(RunSettings.LedgerStartDate);
  RunSettings.QueryStartDate = RunSettings.LedgerStartDate;
  RunSettings.DebitOnFirst = RadioGroup1.itemIndex() == 0;
  RunSettings.DebitFrequencyCode = RunSettings.DebitOnFirst ? "MSTA" : "MEND";
  RunSettings.DebitFrequencyText = RunSettings.DebitOnFirst ? "mthly start of the mth" : "mthly end of the mth";
}

void TMain::DoLog(std::string_view text, bool Started) {
  Memo1.add(std::string(Started ? "Started" : "Finished") + " " + std::string(text) + " " +
            TimeToText(Now(env_.clock)));
  env_.dialogs.keepResponsive();
}

void TMain::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  env_.dialogs.setCursor(cursor);
}

void TMain::showIdle() {
  SetCursor(Cursor::Normal);
  ProgressBar1.setVisible(false);
  ProgressBar2.setVisible(false);
}

// An aborted run leaves the window as a finished one does, so that the next
// click starts from nothing: no dataset left open, both databases fresh.
void TMain::abortRun(const std::string& message) {
  showIdle();
  Memo1.add("Stopped by an error: " + message);
  env_.dialogs.showError(message);
  try {
    reconnectDatabases();
  } catch (const std::exception& error) {
    // Closing the table whose write failed meets the same failure (a full
    // disk): the user has been told that once.
    if (message != error.what()) env_.dialogs.showError(error.what());
  }
}

// A refusal leaves the window as an aborted run does, but says that nothing
// was converted rather than that the run broke down.
void TMain::refuseRun(const std::string& reason) {
  showIdle();
  Memo1.add("Not converted: " + reason);
  env_.dialogs.showRefusal(reason);
  lastClick_ = ClickResult::Refused;
  try {
    reconnectDatabases();
  } catch (const std::exception& error) {
    env_.dialogs.showError(error.what());
  }
}

void TMain::CloseAllDatasets() {
  for (tables::Dataset* dataset : datasets()) dataset->close();
}

void TMain::reconnectDatabases() {
  CloseAllDatasets();
  Database1.disconnect();
  Database1.connect();
  Database2.disconnect();
  Database2.connect();
}

std::string TMain::settingsFileOf(const std::string& folder) const { return folder + kSettingsFileName; }

std::string TMain::readMarker() const {
  if (RunSettings.NewDataDir.empty()) return {};
  const platform::IniFile settings(env_.drives.hostPath(settingsFileOf(RunSettings.NewDataDir)), Database2.storage());
  return settings.readString(kMarkerSection, kMarkerKey, "");
}

void TMain::writeMarker() {
  platform::IniFile settings(env_.drives.hostPath(settingsFileOf(RunSettings.NewDataDir)), Database2.storage());
  settings.writeString(kMarkerSection, kMarkerKey, DateToText(Today(env_.clock)));
}

}  // namespace dorven::app
