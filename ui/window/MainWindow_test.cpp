// The window over a real TMain in scratch folders: the three preconditions
// ticked through the real check boxes, both folders chosen through the dialog
// interface, a real conversion started with the button, and the log view and
// both bars compared with TMain's own state, during the run and after it.

#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>
#include <deque>
#include <filesystem>

#include "app/testing/FakeDialogs.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "ui/window/QtDialogs.h"
#include "ui/window/testing/BoxAnswerer.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using platform::testing::ScratchFolder;

// What the window showed at the moment a log line appeared.
struct Moment {
  QString lastLine;
  int overall;
  bool overallVisible;
  int step;
  bool hourglass;
};

std::vector<std::string> linesOf(const QPlainTextEdit& log) {
  std::vector<std::string> lines;
  for (const QString& line : log.toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

// Drive C holds the program with the empty tables the build wrote, drive D a
// sample version 2 folder and an empty target.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest()
      : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d")}}), clock_({{2016, 5, 10}, {14, 3, 27}}) {
    fs::copy(DORVEN_EMPTYFILES_DIR, scratch_.folder("c/CONV/EMPTYFILES"));
    sample::writeSampleFolder(scratch_.path() / "d/DATA", {.residents = 20, .seed = 2});
    scratch_.folder("d/NEW");
  }

  template <typename Widget>
  Widget* widget(const MainWindow& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  ScratchFolder scratch_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
};

TEST_F(MainWindowTest, ConvertsThroughTheWidgetsWithLogAndBarsFollowingTMain) {
  std::deque<fs::path> choices{scratch_.path() / "d/DATA", scratch_.path() / "d/NEW"};
  std::vector<fs::path> choosersStartedAt;
  QtDialogs dialogs(drives_, [&](QWidget*, const fs::path& start) -> std::optional<fs::path> {
    choosersStartedAt.push_back(start);
    const fs::path chosen = choices.front();
    choices.pop_front();
    return chosen;
  });
  app::TMain main(app::MainEnvironment{drives_, clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
  MainWindow window(main);
  dialogs.setWindow(&window);
  window.show();
  testing::BoxAnswerer boxes;
  main.FormCreate();

  EXPECT_EQ(window.windowTitle(), "Dorvenhall data conversion utility 2016-05-10");
  auto* convert = widget<QPushButton>(window, "ConvertBtn");
  auto* oldFolder = widget<QWidget>(window, "DirectoryEdit1");
  auto* newFolder = widget<QWidget>(window, "DirectoryEdit2");
  auto* log = widget<QPlainTextEdit>(window, "Memo1");
  auto* overall = widget<QProgressBar>(window, "ProgressBar1");
  auto* step = widget<QProgressBar>(window, "ProgressBar2");
  ASSERT_TRUE(convert && oldFolder && newFolder && log && overall && step);
  EXPECT_EQ(linesOf(*log), std::vector<std::string>{"LOG"});
  EXPECT_FALSE(oldFolder->isEnabled());
  EXPECT_FALSE(convert->isEnabled());

  for (const char* name : {"CheckBox1", "CheckBox3", "CheckBox2"}) widget<QCheckBox>(window, name)->click();
  EXPECT_TRUE(main.CheckBox1.checked() && main.CheckBox2.checked() && main.CheckBox3.checked());
  EXPECT_TRUE(oldFolder->isEnabled());
  EXPECT_TRUE(newFolder->isEnabled());

  oldFolder->findChild<QToolButton*>()->click();
  newFolder->findChild<QToolButton*>()->click();
  EXPECT_EQ(oldFolder->findChild<QLineEdit*>()->text(), "D:\\DATA");
  EXPECT_EQ(newFolder->findChild<QLineEdit*>()->text(), "D:\\NEW");
  EXPECT_EQ(choosersStartedAt, (std::vector<fs::path>{scratch_.path() / "c", scratch_.path() / "c"}));
  ASSERT_TRUE(convert->isEnabled());

  std::vector<Moment> moments;
  QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
    moments.push_back({log->document()->lastBlock().text(), overall->value(), overall->isVisible(), step->value(),
                       QApplication::overrideCursor() != nullptr});
  });
  convert->click();

  EXPECT_EQ(main.LastClickResult(), app::ClickResult::Completed);
  EXPECT_EQ(linesOf(*log), main.Memo1.lines());
  EXPECT_EQ(main.Memo1.lines().front(), "Started Converting 14:03:27");
  EXPECT_EQ(main.Memo1.lines().back(), "Finished Converting 14:03:27");
  for (const auto& [shown, bar] : {std::pair{overall, &main.ProgressBar1}, std::pair{step, &main.ProgressBar2}}) {
    EXPECT_EQ(shown->value(), bar->position());
    EXPECT_EQ(shown->maximum(), bar->max());
    EXPECT_EQ(shown->isVisible(), bar->visible());
  }
  EXPECT_EQ(overall->value(), 100);
  EXPECT_FALSE(overall->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The view kept up while the run held the thread: each step's first line
  // shows the overall bar where the step before left it, under the hourglass.
  auto at = [&](const char* line) {
    for (const Moment& moment : moments)
      if (moment.lastLine == QString::fromLatin1(line) + " 14:03:27") return moment;
    ADD_FAILURE() << "no log line " << line;
    return Moment{};
  };
  for (const auto& [line, position] : {std::pair{"Started Building Items Table", 5},
                                       std::pair{"Started Building Approoms Table", 10},
                                       std::pair{"Started Copying Identical Tables", 90}}) {
    const Moment moment = at(line);
    EXPECT_EQ(moment.overall, position) << line;
    EXPECT_TRUE(moment.overallVisible) << line;
    EXPECT_TRUE(moment.hourglass) << line;
  }
  EXPECT_FALSE(at("Finished Converting").overallVisible);
  EXPECT_FALSE(at("Finished Converting").hourglass);

  ASSERT_EQ(boxes.seen.size(), 3u);
  EXPECT_EQ(boxes.seen[0].title, "Dorvenhall conversion utility");
  EXPECT_EQ(boxes.seen[0].text, "Couldn't find all the data files at \nc:\\dorvenha\nPlease select a directory manually");
  EXPECT_EQ(boxes.seen[1].title, "Confirm");
  EXPECT_EQ(boxes.seen[1].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(boxes.seen[2].title, "Dorvenhall conversion utility");
  EXPECT_EQ(boxes.seen[2].text, "Finished converting.");
  EXPECT_NE(contentOf(scratch_.path() / "d/NEW/DORVENP.INI").find("To Ledvia=10/05/2016"), std::string::npos);
}


TEST_F(MainWindowTest, TabKeyVisitsTheControlsInTheWindowsKeyboardOrder) {
  app::testing::FakeDialogs dialogs;
  app::TMain main(app::MainEnvironment{drives_, clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
  MainWindow window(main);

  std::vector<std::string> visited;
  for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().startsWith("qt_")) continue;
    const QString parent = w->parentWidget()->objectName();
    if (auto* item = qobject_cast<QRadioButton*>(w))
      visited.push_back(item->text().toStdString());
    else if (w->objectName().isEmpty() && parent.startsWith("DirectoryEdit"))
      visited.push_back(parent.toStdString() + (qobject_cast<QLineEdit*>(w) ? " field" : " button"));
    else
      visited.push_back(w->objectName().toStdString());
  }
  const std::vector<std::string> expected{"ConvertBtn",
                                          "Button1",
                                          "DirectoryEdit1 field",
                                          "DirectoryEdit1 button",
                                          "DirectoryEdit2 field",
                                          "DirectoryEdit2 button",
                                          "CheckBox1",
                                          "CheckBox2",
                                          "CheckBox3",
                                          "DateTimePicker1",
                                          "1st of month",
                                          "End of month",
                                          "ArchiveCheckBox",
                                          "DateTimePicker2",
                                          "OmitOldTransactionsCheckBox",
                                          "DateTimePicker3",
                                          "Memo1"};
  EXPECT_EQ(visited, expected);
}

// A start date in December 9999 has no month after it, which the run needs:
// the start date's picker stops at 30/11/9999, the other two at the last date.
TEST_F(MainWindowTest, TheStartDatePickerOffersNoDateWithoutAMonthAfterIt) {
  app::testing::FakeDialogs dialogs;
  app::TMain main(app::MainEnvironment{drives_, clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
  MainWindow window(main);
  auto* start = widget<QDateEdit>(window, "DateTimePicker1");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->maximumDate(), QDate(9999, 11, 30));
  for (const char* name : {"DateTimePicker2", "DateTimePicker3"})
    EXPECT_EQ(widget<QDateEdit>(window, name)->maximumDate(), QDate(9999, 12, 31)) << name;

  start->setDate(QDate(9999, 12, 31));
  EXPECT_EQ(DateToText(main.DateTimePicker1.date()), "30/11/9999");
}

}  // namespace
}  // namespace dorven::ui
