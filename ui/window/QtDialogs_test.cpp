// The platform's boxes with their titles, icons and buttons, the folder
// chooser's drive paths on the way in and out, and the balanced hourglass.

#include "ui/window/QtDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>

#include "platform/testing/ScratchFolder.h"
#include "ui/window/testing/BoxAnswerer.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchFolder;

// Gives each test its own C: and D: drives, mapped onto folders of a scratch directory, so drive
// paths such as D:\OLD resolve without touching real drives.
class QtDialogsTest : public ::testing::Test {
 protected:
  QtDialogsTest() : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d/DATA")}}) {
    scratch_.folder("d/DATA/OLD");
  }

  // The dialogs with a chooser that records where it started and answers chosen.
  QtDialogs dialogsChoosing(std::optional<std::string> chosen) {
    // The lambda holds its own copy of chosen but writes through this, so the dialogs must not
    // outlive the fixture. It opens no window, which lets chooseFolder return at once.
    return QtDialogs(drives_, [this, chosen](QWidget*, const platform::DriveMap&, const std::string& start) {
      startedAt_ = start;
      return chosen;
    });
  }

  // Must stay above drives_: members are built in declaration order, and the drive map's
  // initializer makes its folders through scratch_.
  ScratchFolder scratch_;
  platform::DriveMap drives_;
  std::string startedAt_;
};

TEST_F(QtDialogsTest, BoxesCarryTheirTitlesIconsAndButtons) {
  QtDialogs dialogs(drives_);
  // Has to exist before the first box opens. Each show call blocks in the box's own event loop,
  // and this object's timer fires there to press the button.
  testing::BoxAnswerer boxes;
  // One answer for each box, in the order of the calls below; the last is No, so the second
  // question must come back false.
  boxes.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No};
  // This text breaks lines with lone carriage returns and the first question below with a CR LF
  // pair; both must reach the box as single line feeds.
  dialogs.showMessage("Couldn't find all the data files at \rc:\\dorvenha\rPlease select a directory manually");
  dialogs.showError("APPACC.DB: table is corrupt");
  EXPECT_TRUE(dialogs.confirm("Any existing files in the destination folder will be deleted\r\nAre you sure ?"));
  EXPECT_FALSE(dialogs.confirm("Data already converted on 10/05/2016"));

  // An assertion that stops the test, because the loop below indexes seen by the expected table
  // and would read past its end if a box were missing.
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
  // kEnter sends a Return key to the widget with the focus instead of clicking a named button, so
  // the result depends on which button the box made its default.
  boxes.answers = {testing::BoxAnswerer::kEnter, testing::BoxAnswerer::kEnter};
  EXPECT_FALSE(dialogs.confirm("Any existing files in the destination folder will be deleted\rAre you sure ?",
                               app::Answer::No));
  // Leaves the answer out, to check that the default is then Yes.
  EXPECT_TRUE(dialogs.confirm("Data already converted on 10/05/2016"));
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[0].defaultButton, QMessageBox::No);
  EXPECT_EQ(boxes.seen[1].defaultButton, QMessageBox::Yes);
}

// Runs chooseFolder against the recording chooser: the start folder must arrive unchanged, lower
// case included, and the choice must come back as given, with nullopt standing for a cancelled
// dialog.
TEST_F(QtDialogsTest, ChooserStartsAtTheFieldsFolderAndItsDrivePathComesBack) {
  const struct {
    const char* initial;
    std::optional<std::string> chosen;
  } cases[] = {
      {"D:\\OLD", "D:\\OLD"},
      {"C:\\", "D:\\"},
      {"d:\\old", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial);
    // The chooser is fixed at construction, so each case needs dialogs of its own.
    QtDialogs dialogs = dialogsChoosing(c.chosen);
    EXPECT_EQ(dialogs.chooseFolder(c.initial), c.chosen);
    EXPECT_EQ(startedAt_, c.initial);
  }
}

// The chooser's own folder, made when the choice is confirmed, may fail: a
// file of that name is in the way.
TEST_F(QtDialogsTest, ANewFolderThatCannotBeMadeIsReportedWithTheErrorBox) {
  // Takes the name the new folder will be given, so that making the folder fails.
  scratch_.file("d/DATA/OLD/Converted", "a file");
  QtDialogs dialogs(drives_);
  // chooseFolder blocks until the real dialog closes, so this timer plays the user from inside the
  // dialog's event loop.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* chooser = dynamic_cast<DriveFolderDialog*>(QApplication::activeModalWidget());
    // Ticks before the dialog is up do nothing. Once the error box is the active modal widget the
    // cast gives null, and that box is left to the BoxAnswerer.
    if (chooser == nullptr || !chooser->isVisible()) return;
    chooser->addNewFolder();
    // The new folder's name is edited in place, in a line edit that the tree puts on its viewport.
    auto* name = chooser->tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Converted"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &enter);
    QCoreApplication::processEvents();  // the name is taken on the next turn of the event loop
    chooser->accept();
  });
  user.start(5);
  testing::BoxAnswerer boxes;
  // With no answers queued, the BoxAnswerer presses OK, as the error box has no Yes button. The
  // failed choice then looks like a cancelled one to the caller.
  EXPECT_EQ(dialogs.chooseFolder("D:\\OLD"), std::nullopt);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen[0].text.contains("Converted")) << boxes.seen[0].text.toStdString();
  // The file that was in the way must survive the failed attempt.
  EXPECT_TRUE(fs::is_regular_file(scratch_.path() / "d/DATA/OLD/Converted"));
}

TEST_F(QtDialogsTest, HourglassIsRestoredByOneNormalAfterRepeatedBusy) {
  QtDialogs dialogs(drives_);
  dialogs.setCursor(app::Cursor::Busy);
  dialogs.setCursor(app::Cursor::Busy);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  dialogs.setCursor(app::Cursor::Normal);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A Normal without a Busy before it must change nothing, as busy_ is already false.
  dialogs.setCursor(app::Cursor::Normal);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace dorven::ui
