// The checks a click makes before anything changes, in the order the user
// meets them: the target exists, the start date leaves a month after it, and
// every template reached the target whole. Each refusal is shown on a message
// box and in the log, and leaves the old folder byte for byte as it was.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/MainFixture.h"
#include "common/DateTime.h"
#include "platform/testing/FaultyStorage.h"
#include "platform/FolderLock.h"
#include "platform/NameCase.h"
#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;

// Read-only for everyone; on Windows, the read-only attribute.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

using testing::MainFixture;

class EarlyChecksTest : public MainFixture {
 protected:
  EarlyChecksTest() {
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    writeOldFolder(old_);
  }

  static void writeOldFolder(const fs::path& folder) { sample::writeSampleFolder(folder, {.residents = 5, .seed = 2}); }

  // Everything the folder holds but the run lock's empty file, which a run
  // leaves in both folders from its locks on.
  static std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    auto contents = platform::testing::folderContents(folder);
    contents.erase(platform::kFolderLockFileName);
    return contents;
  }

  void useTargetStorage(TMain& window, platform::Storage& storage) {
    const std::shared_ptr<const platform::DriveMap> drives(std::shared_ptr<void>(), &drives_);
    window.Database2.setFileSystem(storage, drives);
  }

  // The bytes of the templates copied before the one named.
  std::uint64_t templateBytesBefore(const std::string& name) const {
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(templates_))
      if (platform::compareNamesIgnoringCase(entry.path().filename().string(), name) < 0) bytes += entry.file_size();
    return bytes;
  }

  fs::path newDir() const { return d_ / "NEW"; }
};

TEST_F(EarlyChecksTest, EachRefusalIsShownAndLeavesTheOldFolderAsItWas) {
  platform::FaultyStorage fullDisk(platform::hostStorage());
  struct Case {
    const char* what;
    std::function<void(TMain&)> spoil;
    ClickResult result;
    std::string message;  // the log line is "Not converted: " and the message, uncapitalised for the target
    bool asked;           // whether the deletion question came before the refusal
  };
  const std::string notPrepared = "he target folder D:\\NEW\\ could not be prepared: ";
  const std::vector<Case> cases = {
      {"start date in December 9999",
       [](TMain& window) { window.DateTimePicker1.setDate(EncodeDate(9999, 12, 31)); }, ClickResult::Refused,
       "The date to start charging from, 31/12/9999, is too late: choose a date up to 30/11/9999", false},
      {"a folder where a template table goes", [&](TMain&) { scratch_.folder("d/NEW/APPNOK.DB/KEPT"); },
       ClickResult::TargetNotReady,
       "T" + notPrepared + "Appnok.DB could not be replaced: a folder of that name stands in the target folder", true},
      {"a read-only file that survived the deletion",
       [&](TMain&) { fs::permissions(scratch_.file("d/NEW/APPWAIT.DB", "kept"), kReadOnly); }, ClickResult::TargetNotReady,
       "T" + notPrepared +
           "Appwait.DB could not be replaced: a read-only file of that name stands in the target folder",
       true},
      {"a disk that fills up while the templates are copied",
       [&](TMain& window) {
         fullDisk.limitBytes(templateBytesBefore("Appwait.DB") + 100);
         useTargetStorage(window, fullDisk);
       },
       ClickResult::TargetNotReady,
       "T" + notPrepared + (d_ / "NEW" / "Appwait.DB").string() + ": write failed: No space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::removeTree(newDir());
    main_.reset();
    TMain& window = readyWindow();
    const auto before = contentsOf(old_);
    c.spoil(window);
    window.ConvertBtn.click();
    useTargetStorage(window, platform::hostStorage());

    EXPECT_EQ(window.LastClickResult(), c.result);
    EXPECT_EQ(dialogs_.eventsStartingWith("message: "), std::vector<std::string>{c.message});
    std::string logged = c.message;
    if (c.result == ClickResult::TargetNotReady) logged[0] = 't';
    EXPECT_EQ(window.Memo1.lines(), (std::vector<std::string>{"LOG", "Not converted: " + logged}));
    EXPECT_EQ(dialogs_.eventsStartingWith("confirm: ").size(), c.asked ? 1u : 0u);
    EXPECT_TRUE(dialogs_.eventsStartingWith("error: ").empty());
    EXPECT_EQ(contentsOf(old_), before);
    EXPECT_FALSE(fs::exists(newDir() / "dorvenconv-report.txt"));
    if (!c.asked) {
      EXPECT_TRUE(fs::is_empty(newDir()));
    }
  }
  // No part of the table the full disk cut short stays behind.
  EXPECT_FALSE(fs::exists(newDir() / "Appwait.DB"));
}

// The target proposed for data on drive C is not created at start-up: the
// click names it and says what to do, before any question.
TEST_F(EarlyChecksTest, AMissingProposedTargetOnDriveCIsRefusedSayingWhatToDo) {
  writeOldFolder(c_ / "dorvenha");
  const auto before = contentsOf(c_ / "dorvenha");
  TMain& window = main();
  window.FormCreate();
  ASSERT_EQ(window.RunSettings.NewDataDir, "C:\\PROGRAM FILES\\DORVENHALL\\");
  for (CheckBox* box : {&window.CheckBox1, &window.CheckBox2, &window.CheckBox3}) box->setChecked(true);
  ASSERT_TRUE(window.ConvertBtn.enabled());
  dialogs_.events.clear();

  window.ConvertBtn.click();
  const std::string refusal =
      "he target folder C:\\PROGRAM FILES\\DORVENHALL\\ does not exist: create it, or choose another folder for the "
      "converted data";
  EXPECT_EQ(window.LastClickResult(), ClickResult::TargetNotReady);
  EXPECT_EQ(dialogs_.events, std::vector<std::string>{"message: T" + refusal});
  EXPECT_EQ(window.Memo1.lines(), (std::vector<std::string>{"LOG", "Not converted: t" + refusal}));
  EXPECT_EQ(contentsOf(c_ / "dorvenha"), before);
  EXPECT_FALSE(fs::exists(c_ / "PROGRAM FILES"));
}

// Data on another drive gets its target made at start-up, as CONVERTEDDATA
// inside the old folder, and the click converts into it.
TEST_F(EarlyChecksTest, TheTargetMadeAtStartUpInsideTheOldFolderIsConvertedInto) {
  scratch_.file("c/DORVENHA/DORVENL.INI", "[Path]\r\nDatabases=D:\\DATA\r\n");
  TMain& window = main();
  window.FormCreate();
  ASSERT_EQ(window.RunSettings.NewDataDir, "D:\\DATA\\CONVERTEDDATA\\");
  for (CheckBox* box : {&window.CheckBox1, &window.CheckBox2, &window.CheckBox3}) box->setChecked(true);
  window.ConvertBtn.click();
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(window.Memo1.lines());
  EXPECT_TRUE(fs::exists(old_ / "CONVERTEDDATA/APPRES.DB"));
}

// The last start date that has a month after it converts, with its month's end.
TEST_F(EarlyChecksTest, TheLatestStartDateConverts) {
  TMain& window = readyWindow();
  window.DateTimePicker1.setDate(EncodeDate(9999, 11, 30));
  window.ConvertBtn.click();
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(window.Memo1.lines());
  EXPECT_EQ(DateToText(window.RunSettings.LedgerStartMonthEnd), "30/11/9999");
}

}  // namespace
}  // namespace dorven::app
