/*
 * Starts the main window over scratch folders mapped as drives and checks what FormCreate leaves
 * in it: caption, dates, folders, database parameters and messages. Tests that pass
 * FolderSetUp::Skip look at the window alone, while a call without an argument also searches for
 * the old data folder. A fake dialog object records each message, so tests compare the texts in
 * the order they came up.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/FolderChecks.h"
#include "app/testing/MainFixture.h"
#include "common/DateTime.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using testing::MainFixture;

class StartUpTest : public MainFixture {};

TEST_F(StartUpTest, FillsCaptionDatesAndLogAndLeavesTheGateClosed) {
  TMain& window = main();
  // Without Skip the search for old data would add its own message in this fixture, and the check
  // for an empty event list at the end would fail.
  window.FormCreate(FolderSetUp::Skip);
  EXPECT_EQ(window.Form.caption(), "Dorvenhall data conversion utility 2016-05-10");
  // The closing backslash matters: the copying of the templates joins the file mask directly to
  // this folder.
  EXPECT_EQ(window.RunSettings.EmptyFilesDir, "C:\\PROGS\\CONV\\EMPTYFILES\\");
  EXPECT_EQ(DateToText(window.DateTimePicker1.date()), "10/05/2016");
  // 11/05/2015 to 10/05/2016, both days counted, is exactly one year back from the date in the
  // caption.
  EXPECT_EQ(DateToText(window.DateTimePicker2.date()), "11/05/2015");
  EXPECT_EQ(DateToText(window.DateTimePicker3.date()), "11/05/2015");
  EXPECT_EQ(window.Memo1.lines(), std::vector<std::string>{"LOG"});
  EXPECT_EQ(window.RadioGroup1.itemIndex(), 0);
  EXPECT_FALSE(window.ConvertBtn.enabled());
  EXPECT_FALSE(window.DirectoryEdit1.enabled());
  EXPECT_FALSE(window.DirectoryEdit2.enabled());
  EXPECT_EQ(window.DirectoryEdit1.text(), "Select a directory");
  EXPECT_EQ(window.DirectoryEdit1.initialDir(), "C:\\");
  EXPECT_TRUE(window.ProgressBar1.visible());
  EXPECT_TRUE(dialogs_.events.empty());
}

TEST_F(StartUpTest, MissingTemplateFolderIsReportedAndStartUpGoesOn) {
  fs::remove_all(templates_);
  TMain& window = main();
  window.FormCreate(FolderSetUp::Skip);
  // The whole list is compared, so a second message would fail the test as well as a missing one.
  EXPECT_EQ(dialogs_.events, std::vector<std::string>{"message: Folder must exist: C:\\PROGS\\CONV\\EMPTYFILES\\"});
  EXPECT_EQ(window.Memo1.lines(), std::vector<std::string>{"LOG"});
}

// While a start-up message is up, the window behind it shows its caption and
// its dates, never the pickers' day 0.
TEST_F(StartUpTest, EveryDateIsSetBeforeAnyStartUpMessage) {
  fs::remove_all(templates_);
  TMain& window = main();
  std::vector<std::string> shownBehindMessages;
  // Runs at the moment a message is raised and reads the window then. Reading it after FormCreate
  // would miss a date that was filled in too late.
  dialogs_.onMessage = [&](const std::string&) {
    shownBehindMessages.push_back(window.Form.caption() + ": " + DateToText(window.DateTimePicker1.date()) + " " +
                                  DateToText(window.DateTimePicker2.date()) + " " +
                                  DateToText(window.DateTimePicker3.date()));
  };
  // No argument here, so both the template check and the data search run, and with neither folder
  // found each reports once, in that order.
  window.FormCreate();
  ASSERT_EQ(dialogs_.events.size(), 2u);
  EXPECT_EQ(dialogs_.events[0], "message: Folder must exist: C:\\PROGS\\CONV\\EMPTYFILES\\");
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the rest open.
  EXPECT_EQ(dialogs_.events[1].rfind("message: Couldn't find all the data files at ", 0), 0u);
  const std::string filled = "Dorvenhall data conversion utility 2016-05-10: 10/05/2016 11/05/2015 11/05/2015";
  EXPECT_EQ(shownBehindMessages, (std::vector<std::string>{filled, filled}));
}

TEST_F(StartUpTest, KeyboardOrderFollowsTheGroups) {
  std::vector<std::string> names;
  // The names are compared as one list, so a control that is added, dropped or moved in the tab
  // order needs the same change in the expected list.
  for (const Control* control : main().TabOrder()) names.push_back(control->name());
  const std::vector<std::string> expected = {
      "Panel1", "ConvertBtn", "ProgressBar2", "ProgressBar1", "Button1", "Panel2", "DirectoryEdit1",
      "DirectoryEdit2", "Panel3", "StaticText4", "CheckBox1", "CheckBox2", "CheckBox3", "DateTimePicker1",
      "RadioGroup1", "ArchiveCheckBox", "DateTimePicker2", "OmitOldTransactionsCheckBox", "DateTimePicker3",
      "Memo1"};
  EXPECT_EQ(names, expected);
}

// Where the installed application's settings file points, and what start-up
// makes of it.
TEST_F(StartUpTest, AutomaticSetUpFollowsTheInstalledSettingsFile) {
  struct Case {
    const char* name;
    const char* settings;      // content of C:\DORVENHA\DORVENL.INI; nullptr: no file
    const char* dataFolder;    // host folder below the scratch root holding APPRES.DB; nullptr: none
    bool alsoVersion4;         // the data folder holds APPCHGST.DB too
    const char* oldDataDir;    // expected; "" when nothing was found
    const char* newDataDir;
    const char* database1Path;
  };
  const Case cases[] = {
      {"no settings file: the default folder", nullptr, "c/dorvenha", false, "c:\\dorvenha\\",
       "C:\\PROGRAM FILES\\DORVENHALL\\", "path=c:\\dorvenha"},
      {"settings on drive c in upper case", "[Path]\r\nDatabases=C:\\Apps\\Data\r\n", "c/Apps/Data", false,
       "C:\\Apps\\Data\\", "C:\\PROGRAM FILES\\DORVENHALL\\", "path=C:\\Apps\\Data"},
      {"value ending in a backslash, other drive", "[Path]\r\nDatabases=d:\\data\\\r\n", "d/DATA", false,
       "d:\\data\\", "d:\\data\\CONVERTEDDATA\\", "path=d:\\data\\"},
      {"section without the key", "[Path]\r\nOther=x\r\n", "c/DORVENHA", false, "c:\\dorvenha\\",
       "C:\\PROGRAM FILES\\DORVENHALL\\", "path=c:\\dorvenha"},
      {"version 4 data is not version 2 data", "[Path]\r\nDatabases=D:\\DATA\r\n", "d/DATA", true, "", "", ""},
      {"nothing at the folder", "[Path]\r\nDatabases=D:\\ELSEWHERE\r\n", nullptr, false, "", "", ""},
      {"a drive that is not there", "[Path]\r\nDatabases=Q:\\DATA\r\n", nullptr, false, "", "", ""},
      {"a network share", "[Path]\r\nDatabases=\\\\server\\data\r\n", "unc/server/data", false, "\\\\server\\data\\",
       "\\\\server\\data\\CONVERTEDDATA\\", "path=\\\\server\\data"},
      {"a folder in a network share", "[Path]\r\nDatabases=//server/data/dorvenha\r\n", "unc/server/data/DORVENHA",
       false, "//server/data/dorvenha\\", "//server/data/dorvenha\\CONVERTEDDATA\\", "path=//server/data/dorvenha"},
      {"a network share that is not there", "[Path]\r\nDatabases=\\\\server\\other\r\n", nullptr, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folders, dialogs and window, so no file or message of one case
    // reaches the next. The window is declared last and therefore destroyed first, before the
    // drives and dialogs it was given.
    platform::testing::ScratchFolder scratch;
    const platform::DriveMap drives({{'C', scratch.folder("c")}, {'D', scratch.folder("d")}}, scratch.folder("unc"));
    testing::FakeDialogs dialogs;
    // The settings file lies on drive C in each row that has one, even when it points to another
    // drive or a share.
    if (c.settings != nullptr) scratch.file("c/DORVENHA/DORVENL.INI", c.settings);
    if (c.dataFolder != nullptr) scratch.file(fs::path(c.dataFolder) / "APPRES.DB");
    // A row may set this flag only together with dataFolder, because a path cannot be built from a
    // null pointer.
    if (c.alsoVersion4) scratch.file(fs::path(c.dataFolder) / "appchgst.db");
    TMain window(MainEnvironment{drives, platform::hostStorage(), clock_, dialogs, kProgram});
    window.FormCreate();

    EXPECT_EQ(window.RunSettings.OldDataDir, c.oldDataDir);
    EXPECT_EQ(window.RunSettings.NewDataDir, c.newDataDir);
    // An empty expected folder marks a row where nothing is found, and it selects the branch
    // below.
    const bool found = *c.oldDataDir != '\0';
    EXPECT_EQ(window.Database1.connected(), found);
    EXPECT_EQ(window.Database2.connected(), found);
    // Finding the data is not enough to open the gate: the button stays off in both outcomes.
    EXPECT_FALSE(window.ConvertBtn.enabled());
    EXPECT_EQ(window.Memo1.lines(), std::vector<std::string>{"LOG"});
    if (found) {
      EXPECT_EQ(window.Database1.params(), std::vector<std::string>{c.database1Path});
      EXPECT_EQ(window.Database2.params(), std::vector<std::string>{"path=" + std::string(c.newDataDir)});
      EXPECT_EQ(window.DirectoryEdit2.text(), c.newDataDir);
      EXPECT_EQ(window.DirectoryEdit2.initialDir(), c.newDataDir);
      // WithBackslash is applied to the edit's text because the expected folder ends in a
      // backslash and the text need not.
      EXPECT_EQ(WithBackslash(window.DirectoryEdit1.text()), c.oldDataDir);
      // These scratch drives hold no template folder, so its message comes first in each case,
      // found or not.
      EXPECT_EQ(dialogs.events, std::vector<std::string>{"message: Folder must exist: C:\\PROGS\\CONV\\EMPTYFILES\\"});
    } else {
      ASSERT_EQ(dialogs.events.size(), 2u);
      // The folder that was tried follows the carriage return and is not compared; it is printed
      // with the whole message on failure.
      EXPECT_EQ(dialogs.events[1].rfind("message: Couldn't find all the data files at \r", 0), 0u) << dialogs.events[1];
      EXPECT_NE(dialogs.events[1].find("\rPlease select a directory manually"), std::string::npos);
      EXPECT_EQ(window.DirectoryEdit1.text(), "Select a directory");
    }
  }
}

TEST_F(StartUpTest, TargetOnDriveCIsNeitherCreatedNorNeeded) {
  // With no settings file, start-up falls back to c:\dorvenha, so a single data file there is
  // enough to be found.
  scratch_.file("c/dorvenha/APPRES.DB");
  main().FormCreate();
  EXPECT_EQ(main().RunSettings.NewDataDir, "C:\\PROGRAM FILES\\DORVENHALL\\");
  // The target is only recorded in the settings; start-up neither makes the folder nor stops
  // because it is absent.
  EXPECT_FALSE(fs::exists(c_ / "PROGRAM FILES"));
}

TEST_F(StartUpTest, TargetElsewhereIsCreatedOneLevelDeep) {
  // Only the settings are written here; the data they point to is the fixture's own old folder,
  // D:\DATA.
  scratch_.file("c/DORVENHA/DORVENL.INI", "[Path]\r\nDatabases=D:\\DATA\r\n");
  main().FormCreate();
  EXPECT_EQ(main().RunSettings.NewDataDir, "D:\\DATA\\CONVERTEDDATA\\");
  // The parent D:\DATA is already there, so CONVERTEDDATA is the one level that has to be made.
  EXPECT_TRUE(fs::is_directory(old_ / "CONVERTEDDATA"));
}

}  // namespace
}  // namespace dorven::app
