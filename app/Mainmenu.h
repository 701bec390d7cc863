#pragma once
// The main window of the conversion utility without its looks: every control
// with its state and handler, the start-up, the choice of both folders, the
// conversion run with its log, bars and marker, and the preparation of the
// target folder. A view mirrors the controls and answers Dialogs; everything
// runs synchronously on the caller's thread.
//
// The steps that the run calls (steps/) are members, so that they read the
// catalogue's components, RunSettings and the window as their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Catalogue.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ItemCodes.h"
#include "app/NewKeyNumbers.h"
#include "app/Reconciliation.h"
#include "app/RunOutcome.h"
#include "app/RunSettings.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/HeartbeatStorage.h"
#include "platform/Storage.h"

namespace dorven::app {

// Where the window lives: the drive map through which every drive path is
// reached, the storage through which every file and folder is (the host's, or
// a test's), the clock, the dialogs, and the drive path of the running
// program (its folder holds the template folder). The storage outlives the window.
struct MainEnvironment {
  const platform::DriveMap& drives;
  platform::Storage& storage;
  const platform::Clock& clock;
  Dialogs& dialogs;
  std::string programPath;
};

// The window's fixed looks, for a view to apply.
struct WindowLook {
  static constexpr int clientWidth = 878;
  static constexpr int clientHeight = 520;
  static constexpr bool centredOnScreen = true;
  static constexpr bool resizable = false;  // fixed single border; system menu and minimise only
  static constexpr const char* fontName = "MS Sans Serif";
  static constexpr int fontPoints = 8;
  static constexpr int fontPixelHeight = 11;
  static constexpr int helpContext = 1900;
  static constexpr const char* applicationTitle = "Dorvenhall conversion utility";
};

// How the last click on ConvertBtn ended.
enum class ClickResult {
  None,              // no click yet
  Completed,         // the run went through to the marker and the reconnection
  // The run went through its steps, but its check did not balance or could
  // not be completed, or its archiving was undone: no marker (LastRunEnd says which).
  FinishedWithDifferences,
  Declined,          // a question was answered No
  TemplatesMissing,  // the template folder does not exist
  TargetRefused,     // the target folder is the old data's or the templates'
  NotConnected,      // a database was not connected: the target was prepared, no run
  TargetNotReady,    // the target is missing, or lacks a template whole after copying
  Refused,           // the old data, a folder or the start date refused the run before any change (RunRefusal)
  Failed,            // an error ended the click or the run
};

// Whether start-up looks for the data where the installed application keeps it.
enum class FolderSetUp { Automatic, Skip };

// The fields of a ledger entry's resident and ledger row, found once per open
// of their tables rather than once per entry.
struct ResidentSources {
  const tables::Field* surname;
  const tables::Field* title;
  const tables::Field* christ;
  const tables::Field* unitId;
};
struct LedgerRowSources {
  const tables::Field* resKeyNo;
  const tables::Field* narrative;
  const tables::Field* date;
  const tables::Field* howPaid;
  const tables::Field* perNight;  // of the resident
  ResidentSources resident;
};

class TMain : public Catalogue {
 public:
  explicit TMain(MainEnvironment environment);
  // Closes the catalogue's tables while the storage they write through, a
  // member of this class, still exists.
  ~TMain();
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;

  // The window itself: its caption, and its visibility (Button1Click hides it,
  // which ends the program).
  Control Form;

  Control Panel3;
  Control StaticText4;
  CheckBox CheckBox1;
  CheckBox CheckBox2;
  CheckBox CheckBox3;
  Control Label7;
  DateTimePicker DateTimePicker1;
  Control Label8;
  RadioGroup RadioGroup1;
  CheckBox ArchiveCheckBox;
  DateTimePicker DateTimePicker2;
  CheckBox OmitOldTransactionsCheckBox;
  DateTimePicker DateTimePicker3;

  Control Panel2;
  Control Label1;
  DirectoryEdit DirectoryEdit1;
  Control Label2;
  DirectoryEdit DirectoryEdit2;

  Control Panel1;
  Control Label4;
  Button ConvertBtn;
  Control Label5;
  ProgressBar ProgressBar2;
  Control Label6;
  ProgressBar ProgressBar1;

  Control Label3;
  Button Button1;
  Memo Memo1;

  app::RunSettings RunSettings;

  // The controls in keyboard order, each group's panel before its members.
  std::vector<const Control*> TabOrder() const;

  // Start-up: caption, template folder check, dates, folders, log. An error
  // shows the error box and skips the rest of start-up.
  void FormCreate(FolderSetUp folderSetUp = FolderSetUp::Automatic);
  void TrysettingupDirectoriesAutomatically();

  // The precondition gate shared by the five check boxes.
  void CheckBox2Click();

  // Opens the folder chooser of edit (when enabled) and applies the choice.
  void ChooseFolder(DirectoryEdit& edit);
  void DirectoryEdit1AfterDialog(const std::string& folder, bool& accept);
  void DirectoryEdit2AfterDialog(const std::string& folder, bool& accept);

  void Button1Click();

  // The run. Sender is the control clicked; ArchiveResidents receives it.
  // From the click to its end the window takes no input: Form, ConvertBtn,
  // Button1 and both folder fields are disabled, and then each is restored.
  void ConvertBtnClick(const Control* Sender);
  ClickResult LastClickResult() const { return lastClick_; }
  bool CopyFilesConnectDatabase2();
  void ConvertData(const Control* Sender);
  void SetNewLedgerStartDate();
  // Appends "Started" or "Finished", the text and the time to the log.
  void DoLog(std::string_view text, bool Started);
  void SetCursor(Cursor cursor);
  Cursor CurrentCursor() const { return cursor_; }
  // Closes every table and query of the catalogue, as the end of a run does.
  void CloseAllDatasets();

  // Target folder preparation; none reports a failure of a single file.
  // MyCopyFile keeps what a failed copy said for templateNotPlaced.
  void DeleteAnyTablesintargetdirectory();
  void DeleteThesefiles(const std::string& mask);
  void CopyemptyTablestotargetdirectory();
  void Copythesefiles(const std::string& sourceFolder, const std::string& targetFolder, const std::string& mask);
  void MyCopyFile(const std::string& source, const std::string& target);
  // The old folder's settings file, which the new data must never lose in
  // silence. The check, before any change, throws RunRefusal when the file is
  // there but cannot be read whole as a plain file. The copy keeps a settings
  // file the templates placed and throws FileError on any other failure.
  void CheckSettingsFile();
  void CopySettingsFile();

  // The conversion steps (steps/, one source each), in the run's order. The
  // restructuring of the old ledger table (AddFieldtoTable,
  // ChangeAFieldTypetoLongInteger) comes with the catalogue.
  void ArchiveResidents(const Control* Sender);
  void ArchiveandDelete(tables::Table& table, const std::string& TableName);

  void BuildItemsTable();
  bool AddItems(const std::string& FieldName, const std::string& TableName, int ItemType);
  // The number of the first item of list ItemType whose text equals
  // CapitaliseWords(Text); 0 when there is none.
  std::int32_t Getcode(int ItemType, std::string_view Text);

  void BuildApproomsTable();
  void Table4CalcFields(tables::Dataset& DataSet);

  void BuildStdChgTable();
  void GetStdRentDatafromAppres(const std::string& AmountField, const std::string& PerNight, const std::string& Kind,
                                const std::string& Period);

  void DoalltheAppresArcResTables();
  void BuildAppresArcResTable(const std::string& TableName);
  void Table6CalcFields(tables::Dataset& DataSet);

  void BuildAppChgTable();
  void PostanAppchgRecordforThisField(const std::string& FieldName, const std::string& Kind);
  void Query3CalcFields(tables::Dataset& DataSet);

  void BuildAppaccTable();
  void PostorNottoAppacc(const std::string& ColumnName, const std::string& Kind, bool Charge);

  // The version 4 key of the resident whose version 2 key is OldKey, from the
  // version 4 residents table through ResKeyNosQuery (opened on first use,
  // first row in the query's order wins); 0 when there is none.
  std::int32_t GetNewKeyno(std::int32_t OldKey);

  // The tables of the copy list (app/IdenticalTables.h) in its order, the bar
  // set before each table, then to 100. A table missing from the old folder
  // is passed over without a log line. Engine failures are not caught: they
  // end the copy, and the tables after the failing one are not copied.
  void CopyIdenticalTables();
  // Appends or replaces (by key) every record of the old table TableName
  // (without extension) in the new table of that name, by BatchMove1.
  void CopyThisTable(const std::string& TableName);
  // Appends each record of the old table whose "ResKey" has a new key, as the
  // new key followed by "Line1" to "Line4", or with Bank by "BankName", "Sort",
  // "AccNo" and "Branchname", into the first five fields of the new table.
  void CopyThisTableNewKeyNos(const std::string& TableName, bool Bank);

  const MainEnvironment& Environment() const { return env_; }

  // The reconciliation of the finished run (app/ReconciliationRun.cpp): logs
  // its summary and any WARNING lines, writes the report into the target
  // folder, and keeps the result; a failure of its own is a WARNING line and
  // a report saying so. Either way it decides how the run ends (LastRunEnd).
  void ReconcileConversion();
  const std::optional<Reconciliation>& LastReconciliation() const { return lastReconciliation_; }
  // How the last run that reached the reconciliation ended.
  const RunEnd& LastRunEnd() const { return lastRunEnd_; }

 private:
  void updateConvertButton();
  void connectDatabase(tables::Database& database, const std::string& folder);
  void reconnectDatabases();
  // The normal cursor and no bars, as between runs.
  void showIdle();
  void abortRun(const std::string& message);
  void refuseRun(const std::string& reason);
  // Logs "Not converted: the target folder … " and reason, and shows it.
  void endTargetNotReady(const std::string& reason);
  // The files of the target folder, in listing order, that the emptying will
  // delete and that are neither tables nor their companions: folders and
  // read-only files resist the emptying and are not among them.
  std::vector<std::string> otherFilesTheEmptyingDeletes() const;
  // Logs an error that ended the click before the run, and shows it.
  void endClickByError(const std::string& message);
  // Why a file of the template folder is not in the target folder whole and
  // writable (naming it and the cause), or nothing when all are. Throws
  // FileError when a folder cannot be read.
  std::optional<std::string> templateNotPlaced() const;
  std::optional<std::string> refusedTarget(const std::string& target) const;
  std::string settingsFileOf(const std::string& folder) const;
  std::string readMarker() const;
  void writeMarker();

  // The other files the last emptying of the target deleted, for the run's
  // log (which the run clears at its start) and its report.
  std::vector<std::string> deletedOtherFiles_;

  // Archiving: a move that failed was undone, so ArchiveResidents records no
  // cut-off. A move a crashed run left unfinished is undone at the start;
  // unless this run archives again, the archiving asked for then did not happen.
  bool archiveMoveFailed_ = false;
  bool archivingUndoneAtStart_ = false;
  bool archivingUndone() const;
  // The end of a run that went through every step: the final message, and
  // the marker only when the run balanced.
  void finishRun();
  // What a crashed run left in the old folder (an archive move, rewrites of
  // any table) is undone before a run reads or changes the data; leftovers
  // that do not prove their state refuse the run (RunRefusal).
  void RecoverOldFolder();

  // Throws RunRefusal naming the first table the run will open in the old
  // folder whose structure does not add up, or that cannot be read.
  void checkOldTables();

  MainEnvironment env_;
  // The storage of both databases: every read and write of a table's files
  // gives the view its moment (Dialogs::keepResponsive).
  platform::HeartbeatStorage storage_;
  Cursor cursor_ = Cursor::Normal;
  ClickResult lastClick_ = ClickResult::None;
  // What each failed copy of the last filling of the target said, by target.
  std::map<std::string, std::string> failedCopies_;
  std::optional<Reconciliation> lastReconciliation_;  // of the last run that reached it
  RunEnd lastRunEnd_;

  // Lookup items: Getcode's codes by list and text, read again whenever the
  // items table was reopened or written.
  ItemCodes itemCodes_;
  // GetNewKeyno's pairs, read once per open of ResKeyNosQuery.
  NewKeyNumbers newKeyNumbers_;

  // Resident charges and ledger: each rounded standard charge amount with its
  // ChgNo, sorted by amount, the first in table order first among equals
  // (read once per step); the ledger row and the resident in hand, named when
  // a failure ends the ledger step.
  void collectStandardChargeNumbers();
  void appendDepositReceipt(double deposit);  // for the resident on which Table6 stands
  std::vector<std::pair<double, std::int64_t>> chgNoOfAmount_;
  // The fields a ledger entry is made from, found once per open of their
  // tables rather than once per entry; and the entry's values, kept between
  // entries so that each does not build its own.
  std::optional<LedgerRowSources> ledgerRow_;
  std::vector<std::optional<tables::Variant>> entryValues_;
  std::int64_t accKeyInHand_ = 0;
  std::int64_t resKeyInHand_ = 0;
};

}  // namespace dorven::app
