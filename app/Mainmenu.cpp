#include "app/Mainmenu.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "app/FolderChecks.h"
#include "app/StartDate.h"
#include "common/Procsfx.h"
#include "platform/AsciiCase.h"
#include "platform/FileFunctions.h"
#include "platform/IniFile.h"
#include "platform/Storage.h"

namespace dorven::app {

namespace {

constexpr const char* kInstalledSettingsFile = "C:\\DORVENHA\\DORVENL.INI";
constexpr const char* kDefaultDataFolder = "c:\\dorvenha";
constexpr const char* kNoFolderYet = "Select a directory";
constexpr const char* kFirstFolder = "C:\\";
constexpr TextStyle kBold{.bold = true};
constexpr TextStyle kWrapped{.wordWrap = true};
constexpr TextStyle kBoldWrapped{.bold = true, .wordWrap = true};
constexpr TextStyle kCentred{.centred = true};

// Version 2 data: the residents table without the standard charges table
// that only version 4 has.
// A residents table that a killed run left mid-rewrite is there: its journal
// proves it, and the run's recovery puts it back before anything reads it.
bool holdsVersion2Data(platform::Storage& storage, const platform::DriveMap& drives,
                       const std::string& folderWithBackslash) {
  return (FileExistsAt(storage, drives, folderWithBackslash + "appres.db") ||
          FileExistsAt(storage, drives, folderWithBackslash + "appres.dvjournal")) &&
         !FileExistsAt(storage, drives, folderWithBackslash + "appchgst.db");
}

}  // namespace

TMain::TMain(MainEnvironment environment)
    : Form("Main", nullptr, {0, 0, WindowLook::clientWidth, WindowLook::clientHeight},
           "Dorvenhall data conversion utility version"),
      Panel3("Panel3", &Form, {8, 8, 553, 225}),
      StaticText4("StaticText4", &Panel3, {16, 24, 0, 0}, "Before you start >>>", kBold),
      CheckBox1("CheckBox1", &Panel3, {16, 48, 400, 17},
                "The rent ledger is up to date to the end of last month (not showing as forecast)"),
      CheckBox2("CheckBox2", &Panel3, {16, 75, 400, 17}, "All recent arrivals and departures have been confirmed"),
      CheckBox3("CheckBox3", &Panel3, {16, 101, 400, 17}, "I have closed down Dorvenhall (if it was running)"),
      Label7("Label7", &Panel3, {16, 128, 0, 0}, "Start charging from"),
      DateTimePicker1("DateTimePicker1", &Panel3, {112, 124, 105, 21}),
      Label8("Label8", &Panel3, {224, 125, 0, 0}, "Debit on"),
      RadioGroup1("RadioGroup1", &Panel3, {280, 113, 241, 33}, {"1st of month", "End of month"}, 2),
      ArchiveCheckBox("ArchiveCheckBox", &Panel3, {16, 157, 208, 17}, "Archive old residents who left before"),
      DateTimePicker2("DateTimePicker2", &Panel3, {216, 155, 105, 21}),
      OmitOldTransactionsCheckBox("OmitOldTransactionsCheckBox", &Panel3, {16, 184, 208, 17},
                                  "Only include ledger entries later than"),
      DateTimePicker3("DateTimePicker3", &Panel3, {216, 182, 105, 21}),
      Panel2("Panel2", &Form, {8, 240, 553, 81}),
      Label1("Label1", &Panel2, {16, 18, 217, 25}, "Location of OLD VERSION 2 data files >>>", kWrapped),
      DirectoryEdit1("DirectoryEdit1", &Panel2, {264, 16, 280, 21}),
      Label2("Label2", &Panel2, {16, 48, 241, 25}, "Location for CONVERTED version 4 data files >>>", kWrapped),
      DirectoryEdit2("DirectoryEdit2", &Panel2, {264, 46, 280, 21}),
      Panel1("Panel1", &Form, {8, 328, 553, 129}),
      Label4("Label4", &Panel1, {8, 28, 105, 25}, "Click to start  >>>", kBoldWrapped),
      ConvertBtn("ConvertBtn", &Panel1, {144, 24, 313, 25}, "Convert data now", Button::Glyph{}),
      Label5("Label5", &Panel1, {8, 66, 137, 17}, "Current process >>>", kBold),
      ProgressBar2("ProgressBar2", &Panel1, {144, 65, 313, 16}),
      Label6("Label6", &Panel1, {8, 97, 121, 17}, "Overall progress >>>", kBold),
      ProgressBar1("ProgressBar1", &Panel1, {144, 97, 313, 16}),
      Label3("Label3", &Form, {8, 468, 545, 13},
             "The conversion process could take up to 5 minutes depending on the volume of data.", kCentred),
      Button1("Button1", &Form, {240, 488, 75, 25}, "Close"),
      Memo1("Memo1", &Form, {568, 8, 305, 505}),
      env_(std::move(environment)),
      storage_(env_.storage, [this] { env_.dialogs.keepResponsive(); }) {
  // Both databases find their folders through the window's drives, which
  // outlive the window.
  const std::shared_ptr<const platform::DriveMap> drives(std::shared_ptr<void>(), &env_.drives);
  Database1.setFileSystem(storage_, drives);
  Database2.setFileSystem(storage_, drives);
  // What the engine could not keep of a table (an index, validity checks)
  // the user reads in the log.
  for (tables::Database* database : {&Database1, &Database2})
    database->setWarningSink([this](const std::string& text) { Memo1.add("WARNING " + text); });
  DateTimePicker1.setMaxDate(LatestStartDate());
  RadioGroup1.setItemIndex(0);
  for (DirectoryEdit* edit : {&DirectoryEdit1, &DirectoryEdit2}) {
    edit->setText(kNoFolderYet);
    edit->setInitialDir(kFirstFolder);
    edit->setEnabled(false);
  }
  ConvertBtn.setEnabled(false);

  for (CheckBox* box : {&CheckBox1, &CheckBox2, &CheckBox3, &ArchiveCheckBox, &OmitOldTransactionsCheckBox})
    box->onClick = [this] { CheckBox2Click(); };
  DirectoryEdit1.onAfterDialog = [this](const std::string& folder, bool& accept) {
    DirectoryEdit1AfterDialog(folder, accept);
  };
  DirectoryEdit2.onAfterDialog = [this](const std::string& folder, bool& accept) {
    DirectoryEdit2AfterDialog(folder, accept);
  };
  ConvertBtn.onClick = [this] { ConvertBtnClick(&ConvertBtn); };
  Button1.onClick = [this] { Button1Click(); };
  Table4.setOnCalcFields([this](tables::Dataset& dataSet) { Table4CalcFields(dataSet); });
  Table6.setOnCalcFields([this](tables::Dataset& dataSet) { Table6CalcFields(dataSet); });
  Query3.setOnCalcFields([this](tables::Dataset& dataSet) { Query3CalcFields(dataSet); });
}

TMain::~TMain() {
  for (tables::Dataset* dataset : datasets()) {
    try {
      dataset->close();
    } catch (...) {
      // Nowhere to report from a destructor; a run closes what it wrote and says so.
    }
  }
}

std::vector<const Control*> TMain::TabOrder() const {
  return {&Panel1,      &ConvertBtn,      &ProgressBar2,   &ProgressBar1,     &Button1,
          &Panel2,      &DirectoryEdit1,  &DirectoryEdit2, &Panel3,           &StaticText4,
          &CheckBox1,   &CheckBox2,       &CheckBox3,      &DateTimePicker1,  &RadioGroup1,
          &ArchiveCheckBox, &DateTimePicker2, &OmitOldTransactionsCheckBox, &DateTimePicker3, &Memo1};
}

void TMain::FormCreate(FolderSetUp folderSetUp) {
  try {
    // Every control holds its value before the first message can come up
    // over the window: the dates are set before the template folder is checked.
    Form.setCaption("Dorvenhall data conversion utility 2016-05-10");
    RunSettings.EmptyFilesDir = ExeFolderOf(env_.programPath) + "EMPTYFILES\\";
    Database1.disconnect();
    Database2.disconnect();
    const DateTime today = Today(env_.clock);
    DateTimePicker1.setDate(today);
    DateTimePicker2.setDate(today - 365);
    DateTimePicker3.setDate(today - 365);
    if (!FolderExistsAt(env_.storage, env_.drives, RunSettings.EmptyFilesDir))
      env_.dialogs.showMessage("Folder must exist: " + RunSettings.EmptyFilesDir);
    if (folderSetUp == FolderSetUp::Automatic) TrysettingupDirectoriesAutomatically();
    Memo1.clear();
    Memo1.add("LOG");
  } catch (const std::exception& error) {
    env_.dialogs.showError(error.what());
  }
}

void TMain::TrysettingupDirectoriesAutomatically() {
  const platform::IniFile installedSettings(env_.drives.hostPath(kInstalledSettingsFile), env_.storage);
  const std::string folder = installedSettings.readString("Path", "Databases", kDefaultDataFolder);
  const std::string withBackslash = WithBackslash(folder);
  if (!holdsVersion2Data(env_.storage, env_.drives, withBackslash)) {
    env_.dialogs.showMessage("Couldn't find all the data files at \r" + folder + "\rPlease select a directory manually");
    return;
  }
  DirectoryEdit1.setInitialDir(folder);
  DirectoryEdit1.setText(folder);
  RunSettings.OldDataDir = withBackslash;
  connectDatabase(Database1, folder);

  Database2.disconnect();
  Database2.params().clear();
  if (platform::upperAscii(RunSettings.OldDataDir.front()) == 'C') {
    RunSettings.NewDataDir = "C:\\PROGRAM FILES\\DORVENHALL\\";
  } else {
    RunSettings.NewDataDir = RunSettings.OldDataDir + "CONVERTEDDATA\\";
    if (!FolderExistsAt(env_.storage, env_.drives, RunSettings.NewDataDir)) {
      try {
        platform::createFolder(env_.storage, env_.drives, RunSettings.NewDataDir);
      } catch (const std::exception&) {
        // Not reported: the run finds the folder missing and says so.
      }
    }
  }
  Database2.params().push_back("path=" + RunSettings.NewDataDir);
  Database2.connect();
  DirectoryEdit2.setInitialDir(RunSettings.NewDataDir);
  DirectoryEdit2.setText(RunSettings.NewDataDir);
}

// Opens the folder fields once all three preconditions are ticked; clearing a
// box later closes nothing.
void TMain::CheckBox2Click() {
  if (!CheckBox1.checked() || !CheckBox2.checked() || !CheckBox3.checked()) return;
  DirectoryEdit1.setEnabled(true);
  DirectoryEdit2.setEnabled(true);
  if (Database1.connected() && Database2.connected()) ConvertBtn.setEnabled(true);
}

void TMain::ChooseFolder(DirectoryEdit& edit) {
  if (!edit.enabled()) return;
  edit.applyChoice(env_.dialogs.chooseFolder(edit.initialDir()));
}

void TMain::DirectoryEdit1AfterDialog(const std::string& folder, bool& accept) {
  if (!accept) return;
  const std::string withBackslash = WithBackslash(folder);
  if (!holdsVersion2Data(env_.storage, env_.drives, withBackslash)) {
    accept = false;
    env_.dialogs.showRefusal("Not all the data files are at " + withBackslash);
    return;
  }
  RunSettings.OldDataDir = withBackslash;
  try {
    connectDatabase(Database1, folder);
  } catch (const std::exception& error) {
    accept = false;
    env_.dialogs.showError(error.what());
  }
  updateConvertButton();
}

void TMain::DirectoryEdit2AfterDialog(const std::string& folder, bool& accept) {
  if (!accept) return;
  const std::string withBackslash = WithBackslash(folder);
  if (const auto refusal = refusedTarget(withBackslash)) {
    accept = false;
    env_.dialogs.showRefusal(*refusal);
    return;
  }
  RunSettings.NewDataDir = withBackslash;
  try {
    connectDatabase(Database2, folder);
  } catch (const std::exception& error) {
    accept = false;
    env_.dialogs.showError(error.what());
  }
  updateConvertButton();
}

void TMain::Button1Click() { Form.setVisible(false); }

void TMain::updateConvertButton() { ConvertBtn.setEnabled(Database1.connected() && Database2.connected()); }

void TMain::connectDatabase(tables::Database& database, const std::string& folder) {
  database.disconnect();
  database.params() = {"path=" + folder};
  database.connect();
}

// Emptying the target folder must never destroy the data to be converted,
// the templates or the program: the old folder, the program's folder (which
// holds the templates) and the template folder are refused however they are
// reached, by their host identities; a folder that the host shows under two
// identities (one network share mounted twice) gives itself away by a probe
// file placed in the target. A target inside the template folder is refused
// too, so converted data never mixes with what the program ships. A target
// below the old folder is fine, as the emptying never enters sub-folders: the
// automatic set-up proposes one there.
std::optional<std::string> TMain::refusedTarget(const std::string& target) const {
  std::vector<std::string> guarded;
  for (const std::string& folder : {RunSettings.OldDataDir, ExeFolderOf(env_.programPath), RunSettings.EmptyFilesDir})
    if (!folder.empty()) guarded.push_back(folder);
  const bool isGuarded = std::any_of(guarded.begin(), guarded.end(), [&](const std::string& folder) {
    return IsSameFolder(env_.storage, env_.drives, target, folder);
  });
  const bool inTemplates = !RunSettings.EmptyFilesDir.empty() &&
                           IsSameOrInsideFolder(env_.storage, env_.drives, target, RunSettings.EmptyFilesDir);
  try {
    if (!isGuarded && !inTemplates && !ProbeShowsIn(env_.storage, env_.drives, target, guarded)) return std::nullopt;
  } catch (const platform::IoError& error) {
    return "The folder for the converted data could not be checked: " + std::string(error.what());
  }
  return "The folder for the converted data must not be the folder of the old data or of the empty tables: " + target;
}

}  // namespace dorven::app
