// The window over a real TMain in scratch folders: the three preconditions
// ticked through the real check boxes, both folders chosen through the dialog
// interface, a real conversion started with the button, and the log view and
// both bars compared with TMain's own state, during the run and after it.

#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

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

// Sees the events sent to the objects it watches, before they do.
class EventWatcher : public QObject {
 public:
  explicit EventWatcher(std::function<void(QObject*, QEvent*)> see) : see_(std::move(see)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    see_(watched, event);
    return false;
  }

 private:
  std::function<void(QObject*, QEvent*)> see_;
};

// A click of the left button on the middle of widget, queued as the window
// system queues the user's clicks.
void queueClick(QWidget* widget) {
  const QPointF middle = QRectF(widget->rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(widget, new QMouseEvent(type, middle, widget->mapToGlobal(middle), Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                        Qt::NoModifier));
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
  std::deque<std::string> choices{"D:\\DATA", "D:\\NEW"};
  std::vector<std::string> choosersStartedAt;
  QtDialogs dialogs(drives_,
                    [&](QWidget*, const platform::DriveMap&, const std::string& start) -> std::optional<std::string> {
                      choosersStartedAt.push_back(start);
                      const std::string chosen = choices.front();
                      choices.pop_front();
                      return chosen;
                    });
  app::TMain main(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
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
  EXPECT_EQ(choosersStartedAt, (std::vector<std::string>{"C:\\", "C:\\"}));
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
  // The summary's long lines can be read to their ends, and the log stands on its last line.
  int widest = 0;
  for (const std::string& line : main.Memo1.lines())
    widest = std::max(widest, log->fontMetrics().horizontalAdvance(QString::fromStdString(line)));
  EXPECT_TRUE(log->horizontalScrollBar()->isVisible());
  EXPECT_GT(widest, log->viewport()->width());
  EXPECT_GE(log->horizontalScrollBar()->maximum() + log->viewport()->width(), widest);
  EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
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

// A run holds the thread; the window is handed to Qt's event loop at every
// chance (no time between them here), so it repaints during every step and
// the reconciliation, while it refuses a close and drops the clicks the user
// makes, which must not start a second run once the first has ended.
TEST_F(MainWindowTest, DuringARunTheWindowRepaintsRefusesToCloseAndDropsClicks) {
  std::deque<std::string> choices{"D:\\DATA", "D:\\NEW"};
  QtDialogs dialogs(
      drives_,
      [&](QWidget*, const platform::DriveMap&, const std::string&) -> std::optional<std::string> {
        const std::string chosen = choices.front();
        choices.pop_front();
        return chosen;
      },
      std::chrono::milliseconds(0));
  app::TMain main(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
  MainWindow window(main);
  dialogs.setWindow(&window);
  window.show();
  testing::BoxAnswerer boxes;
  main.FormCreate(app::FolderSetUp::Skip);
  for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"}) widget<QCheckBox>(window, name)->click();
  auto* oldFolder = widget<QWidget>(window, "DirectoryEdit1")->findChild<QToolButton*>();
  auto* newFolder = widget<QWidget>(window, "DirectoryEdit2")->findChild<QToolButton*>();
  oldFolder->click();
  newFolder->click();
  auto* convert = widget<QPushButton>(window, "ConvertBtn");
  auto* close = widget<QPushButton>(window, "Button1");
  auto* log = widget<QPlainTextEdit>(window, "Memo1");
  const std::vector<QWidget*> buttons{convert, close, oldFolder, newFolder};
  ASSERT_TRUE(convert->isEnabled());
  auto running = [&] { return !main.Form.enabled(); };

  // Runs of the event loop, by the overall bar's position when they came:
  // each step leaves its own position behind it, the reconciliation 100.
  std::map<int, int> eventLoopRunsAt;
  QTimer eventLoop;
  QObject::connect(&eventLoop, &QTimer::timeout, [&] {
    if (running() && main.ProgressBar1.visible()) ++eventLoopRunsAt[main.ProgressBar1.position()];
  });
  eventLoop.start(0);
  int buttonPaintsDuringRun = 0;
  EventWatcher paints([&](QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && running() && watched == convert) ++buttonPaintsDuringRun;
  });
  convert->installEventFilter(&paints);
  // As the run starts, the user clicks Convert and Close and closes the window.
  std::vector<bool> enabledDuringRun;
  QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
    if (!enabledDuringRun.empty() || main.Memo1.lines().empty()) return;
    for (QWidget* button : buttons) enabledDuringRun.push_back(button->isEnabled());
    queueClick(convert);
    queueClick(close);
    QCoreApplication::postEvent(&window, new QCloseEvent);
  });

  convert->click();
  QCoreApplication::processEvents();

  EXPECT_EQ(main.LastClickResult(), app::ClickResult::Completed);
  EXPECT_EQ(enabledDuringRun, std::vector<bool>(buttons.size(), false));
  for (QWidget* button : buttons) EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(main.Form.visible());
  EXPECT_EQ(std::count_if(boxes.seen.begin(), boxes.seen.end(), [](const auto& box) { return box.title == "Confirm"; }),
            1);
  EXPECT_EQ(main.Memo1.lines().front(), "Started Converting 14:03:27");
  // The sample has no archive table, after which the residents step would stand at 50.
  for (const int position : {0, 5, 10, 30, 40, 60, 70, 90, 100})
    EXPECT_GT(eventLoopRunsAt[position], 0) << "overall bar at " << position;
  EXPECT_GT(buttonPaintsDuringRun, 0);
}

// The window comes up with its first start-up box, already showing the
// caption and dates start-up gives it.
TEST_F(MainWindowTest, StartUpFillsTheWindowBeforeItOrAnyBoxShows) {
  fs::remove_all(scratch_.path() / "c/CONV/EMPTYFILES");
  QtDialogs dialogs(drives_);
  app::TMain main(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
  MainWindow window(main);
  dialogs.setWindow(&window);
  auto look = [&] {
    std::string seen = window.windowTitle().toStdString();
    for (const char* name : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker3"})
      seen.append(" ").append(widget<QDateEdit>(window, name)->text().toStdString());
    return seen;
  };
  std::vector<std::string> shown;
  EventWatcher showing([&](QObject*, QEvent* event) {
    if (event->type() == QEvent::Show) shown.push_back(std::string("window: ").append(look()));
  });
  window.installEventFilter(&showing);
  testing::BoxAnswerer boxes;
  boxes.whileOpen = [&] {
    shown.push_back(std::string(window.isVisible() ? "box over the window: " : "box: ").append(look()));
  };

  main.FormCreate();
  window.show();

  const char* const filled = "Dorvenhall data conversion utility 2016-05-10 10/05/2016 11/05/2015 11/05/2015";
  const std::vector<std::string> expected{std::string("window: ").append(filled),
                                          std::string("box over the window: ").append(filled),
                                          std::string("box over the window: ").append(filled)};
  EXPECT_EQ(shown, expected);
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_TRUE(boxes.seen[0].text.startsWith("Folder must exist: ")) << boxes.seen[0].text.toStdString();
}

TEST_F(MainWindowTest, TabKeyVisitsTheControlsInTheWindowsKeyboardOrder) {
  app::testing::FakeDialogs dialogs;
  app::TMain main(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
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
  app::TMain main(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs, "C:\\CONV\\dorvenconv.exe"});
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
