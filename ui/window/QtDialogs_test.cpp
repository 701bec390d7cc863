// The platform's boxes with their titles, icons and buttons, the folder
// chooser's drive paths on the way in and out, and the balanced hourglass.

#include "ui/window/QtDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "platform/testing/ScratchFolder.h"
#include "ui/window/testing/BoxAnswerer.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchFolder;

class QtDialogsTest : public ::testing::Test {
 protected:
  QtDialogsTest() : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d/DATA")}}) {
    scratch_.folder("d/DATA/OLD");
  }

  // The dialogs with a chooser that records where it started and answers chosen.
  QtDialogs dialogsChoosing(std::optional<fs::path> chosen) {
    return QtDialogs(drives_, [this, chosen](QWidget*, const fs::path& start) {
      startedAt_ = start;
      return chosen;
    });
  }

  ScratchFolder scratch_;
  platform::DriveMap drives_;
  fs::path startedAt_;
};

TEST_F(QtDialogsTest, BoxesCarryTheirTitlesIconsAndButtons) {
  QtDialogs dialogs(drives_);
  testing::BoxAnswerer boxes;
  boxes.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No};
  dialogs.showMessage("Couldn't find all the data files at \rc:\\dorvenha\rPlease select a directory manually");
  dialogs.showError("APPACC.DB: table is corrupt");
  EXPECT_TRUE(dialogs.confirm("Any existing files in the destination folder will be deleted\r\nAre you sure ?"));
  EXPECT_FALSE(dialogs.confirm("Data already converted on 10/05/2016"));

  ASSERT_EQ(boxes.seen.size(), 4u);
  const struct {
    const char* title;
    const char* text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  } expected[] = {
      {"Dorvenhall conversion utility",
       "Couldn't find all the data files at \nc:\\dorvenha\nPlease select a directory manually", QMessageBox::NoIcon,
       QMessageBox::Ok},
      {"Dorvenhall conversion utility", "APPACC.DB: table is corrupt", QMessageBox::Critical, QMessageBox::Ok},
      {"Confirm", "Any existing files in the destination folder will be deleted\nAre you sure ?",
       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
      {"Confirm", "Data already converted on 10/05/2016", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes.seen[i].title, expected[i].title);
    EXPECT_EQ(boxes.seen[i].text, expected[i].text);
    EXPECT_EQ(boxes.seen[i].icon, expected[i].icon);
    EXPECT_EQ(boxes.seen[i].buttons, expected[i].buttons);
  }
}

// Enter gives a question's default answer: No where the caller says so (the
// question before the target folder is emptied), else Yes.
TEST_F(QtDialogsTest, EnterGivesTheDefaultAnswerTheCallerChose) {
  QtDialogs dialogs(drives_);
  testing::BoxAnswerer boxes;
  boxes.answers = {testing::BoxAnswerer::kEnter, testing::BoxAnswerer::kEnter};
  EXPECT_FALSE(dialogs.confirm("Any existing files in the destination folder will be deleted\rAre you sure ?",
                               app::Answer::No));
  EXPECT_TRUE(dialogs.confirm("Data already converted on 10/05/2016"));
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[0].defaultButton, QMessageBox::No);
  EXPECT_EQ(boxes.seen[1].defaultButton, QMessageBox::Yes);
}

TEST_F(QtDialogsTest, ChooserStartsAtTheHostFolderAndGivesDrivePaths) {
  const struct {
    const char* initial;
    fs::path expectedStart;
    std::optional<fs::path> chosen;
    std::optional<std::string> expected;
  } cases[] = {
      {"D:\\OLD", scratch_.path() / "d/DATA/OLD", scratch_.path() / "d/DATA/OLD", "D:\\OLD"},
      {"C:\\", scratch_.path() / "c", scratch_.path() / "d/DATA", "D:\\"},
      {"d:\\old", scratch_.path() / "d/DATA/OLD", std::nullopt, std::nullopt},
      // A start that no drive reaches lets the chooser start where it likes.
      {"E:\\GONE", fs::path(), scratch_.path() / "c", "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial);
    QtDialogs dialogs = dialogsChoosing(c.chosen);
    EXPECT_EQ(dialogs.chooseFolder(c.initial), c.expected);
    EXPECT_EQ(startedAt_.lexically_normal(), c.expectedStart.lexically_normal());
  }
}

TEST_F(QtDialogsTest, FolderOutsideEveryDriveIsRefusedWithTheErrorBox) {
  QtDialogs dialogs = dialogsChoosing(scratch_.path() / "d");
  testing::BoxAnswerer boxes;
  EXPECT_EQ(dialogs.chooseFolder("C:\\"), std::nullopt);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen[0].text.contains("lies outside every mapped drive")) << boxes.seen[0].text.toStdString();
}

TEST_F(QtDialogsTest, HourglassIsRestoredByOneNormalAfterRepeatedBusy) {
  QtDialogs dialogs(drives_);
  dialogs.setCursor(app::Cursor::Busy);
  dialogs.setCursor(app::Cursor::Busy);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  dialogs.setCursor(app::Cursor::Normal);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  dialogs.setCursor(app::Cursor::Normal);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace dorven::ui
