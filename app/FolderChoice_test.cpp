#include <gtest/gtest.h>

#include <filesystem>

#include "app/testing/MainFixture.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/SecondPath.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using testing::MainFixture;

constexpr const char* kRefusal =
    "message: The folder for the converted data must not be the folder of the old data or of the empty tables: ";

class FolderChoiceTest : public MainFixture {
 protected:
  // Start-up without folders, gate open.
  TMain& openWindow() {
    TMain& window = main();
    window.FormCreate(FolderSetUp::Skip);
    for (CheckBox* box : {&window.CheckBox1, &window.CheckBox2, &window.CheckBox3}) box->setChecked(true);
    dialogs_.events.clear();
    return window;
  }
};

TEST_F(FolderChoiceTest, AcceptedOldFolderConnectsTheFirstDatabase) {
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit1);
  EXPECT_EQ(dialogs_.chooserStartedAt, std::vector<std::string>{"C:\\"});
  EXPECT_EQ(window.RunSettings.OldDataDir, "D:\\DATA\\");
  EXPECT_EQ(window.Database1.params(), std::vector<std::string>{"path=D:\\DATA"});
  EXPECT_TRUE(window.Database1.connected());
  EXPECT_EQ(window.DirectoryEdit1.text(), "D:\\DATA");
  EXPECT_EQ(window.DirectoryEdit1.initialDir(), "D:\\DATA");
  EXPECT_TRUE(dialogs_.events.empty());
}

TEST_F(FolderChoiceTest, RefusedOrCancelledOldFolderChangesNothing) {
  scratch_.file("d/V4/APPRES.DB");
  scratch_.file("d/V4/appchgst.db");
  scratch_.folder("d/EMPTY");
  struct Case {
    std::optional<std::string> chosen;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {std::nullopt, nullptr},
      {"D:\\V4", "message: Not all the data files are at D:\\V4\\"},
      {"D:\\EMPTY", "message: Not all the data files are at D:\\EMPTY\\"},
      {"D:\\", "message: Not all the data files are at D:\\"},
      {"Q:\\DATA", "message: Not all the data files are at Q:\\DATA\\"},
  };
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.value_or("cancelled"));
    dialogs_.events.clear();
    dialogs_.folders = {c.chosen};
    window.ChooseFolder(window.DirectoryEdit1);
    EXPECT_EQ(dialogs_.events, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(window.RunSettings.OldDataDir, "D:\\DATA\\");
    EXPECT_EQ(window.Database1.params(), std::vector<std::string>{"path=D:\\DATA"});
    EXPECT_EQ(window.DirectoryEdit1.text(), "D:\\DATA");
    EXPECT_EQ(window.DirectoryEdit1.initialDir(), "D:\\DATA");
  }
}

TEST_F(FolderChoiceTest, TargetFolderIsTakenAsChosen) {
  struct Case {
    const char* chosen;
    const char* newDataDir;
    const char* parameter;
  };
  const Case cases[] = {
      {"D:\\", "D:\\", "path=D:\\"},  // the root of a drive keeps its one backslash
      {"D:\\NEW", "D:\\NEW\\", "path=D:\\NEW"},
      {"D:\\DATA\\CONVERTEDDATA", "D:\\DATA\\CONVERTEDDATA\\", "path=D:\\DATA\\CONVERTEDDATA"},
      {"C:\\PROGS", "C:\\PROGS\\", "path=C:\\PROGS"},  // above the program
      {"C:\\PROGS\\CONV\\OUT", "C:\\PROGS\\CONV\\OUT\\", "path=C:\\PROGS\\CONV\\OUT"},  // beside the templates
  };
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogs_.folders = {c.chosen};
    window.ChooseFolder(window.DirectoryEdit2);
    EXPECT_EQ(window.RunSettings.NewDataDir, c.newDataDir);
    EXPECT_EQ(window.Database2.params(), std::vector<std::string>{c.parameter});
    EXPECT_EQ(window.DirectoryEdit2.text(), c.chosen);
    EXPECT_TRUE(window.ConvertBtn.enabled());
  }
  EXPECT_TRUE(dialogs_.events.empty());
}

// A target that the run's emptying would turn against the data to convert,
// the templates or the program: the same host folder however it is reached
// (case, `..`, trailing backslash, a link, a second mount), and any folder in
// the template folder, also one not created yet. Choosing one changes nothing.
TEST_F(FolderChoiceTest, TargetThatIsTheOldOrTemplateOrProgramFolderIsRefused) {
  fs::create_directory_symlink(old_, d_ / "LINKTODATA");
  scratch_.folder("d/DATA/SUB");
  const platform::testing::SecondPath mountedData(old_, d_ / "MOUNTED");
  const platform::testing::SecondPath mountedTemplates(templates_, d_ / "TEMPLATES");
  const char* refused[] = {"D:\\DATA",
                           "d:\\data\\",
                           "D:\\DATA\\.",
                           "D:\\DATA\\SUB\\..",
                           "D:\\LINKTODATA",
                           "D:\\MOUNTED",
                           "d:\\mounted\\",
                           "D:\\MOUNTED\\SUB\\..",
                           "C:\\PROGS\\CONV",
                           "c:\\progs\\conv\\",
                           "C:\\PROGS\\CONV\\EMPTYFILES",
                           "c:\\progs\\conv\\emptyfiles\\SUB",
                           "C:\\PROGS\\CONV\\EMPTYFILES\\NEW\\DEEPER",
                           "D:\\TEMPLATES",
                           "D:\\TEMPLATES\\NEW"};
  const auto oldBefore = platform::testing::folderContents(old_);
  const auto programBefore = platform::testing::folderContents(c_);
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
  scratch_.folder("d/NEW");
  window.ChooseFolder(window.DirectoryEdit1);
  window.ChooseFolder(window.DirectoryEdit2);
  for (const char* chosen : refused) {
    SCOPED_TRACE(chosen);
    dialogs_.events.clear();
    dialogs_.folders = {chosen};
    window.ChooseFolder(window.DirectoryEdit2);
    ASSERT_EQ(dialogs_.events.size(), 1u);
    EXPECT_EQ(dialogs_.events[0].rfind(kRefusal, 0), 0u) << dialogs_.events[0];
    EXPECT_EQ(window.RunSettings.NewDataDir, "D:\\NEW\\");
    EXPECT_EQ(window.Database2.params(), std::vector<std::string>{"path=D:\\NEW"});
    EXPECT_EQ(window.DirectoryEdit2.text(), "D:\\NEW");
  }
  EXPECT_EQ(platform::testing::folderContents(old_), oldBefore);
  EXPECT_EQ(platform::testing::folderContents(c_), programBefore);
}

// A target in which no probe can be placed (here the probe's name would make
// its path too long) cannot be told apart from the old folder by a probe: it
// is refused, saying why, and left as it was.
TEST_F(FolderChoiceTest, TargetThatCannotBeProbedIsRefusedSayingWhy) {
  std::string relative = "DEEP";
  while ((d_ / relative).native().size() + 201 < 4080) relative += "/" + std::string(200, 'D');
  relative += "/" + std::string(4080 - (d_ / relative).native().size() - 1, 'E');
  const fs::path deep = scratch_.folder("d/" + relative);
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA", "D:\\" + relative};
  window.ChooseFolder(window.DirectoryEdit1);
  window.ChooseFolder(window.DirectoryEdit2);
  ASSERT_EQ(dialogs_.events.size(), 1u);
  const std::string& shown = dialogs_.events[0];
  EXPECT_EQ(shown.rfind("message: The folder for the converted data could not be checked: " + deep.string(), 0), 0u)
      << shown;
  EXPECT_TRUE(shown.ends_with(": creating a probe file failed: File name too long")) << shown;
  EXPECT_EQ(window.RunSettings.NewDataDir, "");
  EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(FolderChoiceTest, CancelledTargetChoiceChangesNothing) {
  TMain& window = openWindow();
  dialogs_.folders = {std::nullopt};
  window.ChooseFolder(window.DirectoryEdit2);
  EXPECT_EQ(window.RunSettings.NewDataDir, "");
  EXPECT_FALSE(window.Database2.connected());
  EXPECT_EQ(window.DirectoryEdit2.text(), "Select a directory");
  EXPECT_TRUE(dialogs_.events.empty());
}

// The old folder may be changed after the target was chosen: the click
// refuses then, before it asks or deletes anything.
TEST_F(FolderChoiceTest, ClickRefusesATargetThatBecameTheOldFolder) {
  scratch_.file("d/NEW/APPRES.DB", "other version 2 data");
  scratch_.file("d/NEW/KEEP.DB", "keep");
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\DATA", "D:\\NEW", "D:\\NEW"};
  window.ChooseFolder(window.DirectoryEdit1);
  window.ChooseFolder(window.DirectoryEdit2);
  window.ChooseFolder(window.DirectoryEdit1);
  ASSERT_EQ(window.RunSettings.OldDataDir, "D:\\NEW\\");
  dialogs_.events.clear();

  window.ConvertBtn.click();
  ASSERT_EQ(dialogs_.events.size(), 1u);
  EXPECT_EQ(dialogs_.events[0], std::string(kRefusal) + "D:\\NEW\\");
  EXPECT_EQ(window.LastClickResult(), ClickResult::TargetRefused);
  EXPECT_TRUE(fs::exists(d_ / "NEW/KEEP.DB"));
  EXPECT_EQ(window.Memo1.lines(),
            (std::vector<std::string>{"LOG", "Not converted: " + std::string(kRefusal).substr(9) + "D:\\NEW\\"}));
}

// The old folder reached through a second mount (or a link) as the target:
// chosen while another old folder was set, then the old folder is changed.
// The click refuses before it asks or deletes anything, and every old table
// stays byte for byte.
TEST_F(FolderChoiceTest, ClickRefusesTheOldFolderReachedThroughASecondPath) {
  scratch_.file("d/OTHER/APPRES.DB", "other version 2 data");
  scratch_.file("d/DATA/APPACC.DB", "old ledger");
  const platform::testing::SecondPath mounted(old_, d_ / "MOUNTED");
  const auto before = platform::testing::folderContents(old_);
  TMain& window = openWindow();
  dialogs_.folders = {"D:\\OTHER", "D:\\MOUNTED", "D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit1);
  window.ChooseFolder(window.DirectoryEdit2);
  window.ChooseFolder(window.DirectoryEdit1);
  ASSERT_EQ(window.RunSettings.OldDataDir, "D:\\DATA\\");
  ASSERT_EQ(window.RunSettings.NewDataDir, "D:\\MOUNTED\\");
  dialogs_.events.clear();

  window.ConvertBtn.click();
  EXPECT_EQ(dialogs_.events, std::vector<std::string>{std::string(kRefusal) + "D:\\MOUNTED\\"});
  EXPECT_EQ(window.LastClickResult(), ClickResult::TargetRefused);
  EXPECT_EQ(platform::testing::folderContents(old_), before);
  EXPECT_EQ(window.Memo1.lines(),
            (std::vector<std::string>{"LOG", "Not converted: " + std::string(kRefusal).substr(9) + "D:\\MOUNTED\\"}));
}

}  // namespace
}  // namespace dorven::app
