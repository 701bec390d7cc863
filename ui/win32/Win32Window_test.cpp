// The Win32 window over a real TMain in scratch folders: every control found
// by its class and caption where TMain places it, the gate opened by the
// three ticks, both folders chosen and the questions answered through the
// dialogs double, and a real conversion started with the button, all through
// messages sent to the real controls.

#include "ui/win32/Win32Window.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/testing/FakeDialogs.h"
#include "app/ViewControls.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "ui/win32/WideText.h"
#include "ui/win32/Win32Dialogs.h"
#include "ui/win32/testing/ChildWindows.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using platform::testing::ScratchFolder;
using testing::Child;
using testing::childrenOf;

// Where TMain places a control, in the window's client area.
RECT expectedPlace(const app::Control& control) {
  // Adds the offsets of the ancestors that have a parent themselves. The outermost one is left
  // out, because its position is the window's own and not a distance inside the client area. A
  // control at 10,20 on a panel at 100,50 is expected at 110,70.
  const app::Geometry& at = control.geometry();
  RECT place{at.left, at.top, at.left + at.width, at.top + at.height};
  for (const app::Control* parent = control.parent(); parent != nullptr && parent->parent() != nullptr;
       parent = parent->parent()) {
    OffsetRect(&place, parent->geometry().left, parent->geometry().top);
  }
  return place;
}

// Writes a rectangle as position and size, so that a failed comparison prints something readable:
// edges 10, 20, 110, 45 give "10,20 100x25".
std::string describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Returns the first match in enumeration order, so the pair of class and caption has to be unique
// for the answer to mean one control.
std::optional<Child> findChild(HWND window, const std::string& windowClass, const std::string& text) {
  for (const Child& child : childrenOf(window))
    if (child.windowClass == windowClass && child.text == text) return child;
  return std::nullopt;
}

std::vector<Child> childrenOfClass(HWND window, const std::string& windowClass) {
  std::vector<Child> found;
  for (const Child& child : childrenOf(window))
    if (child.windowClass == windowClass) found.push_back(child);
  return found;
}

// All four edges must agree. A child that is one pixel off counts as not found, which makes this a
// check of the place as well as a search.
std::optional<Child> childAt(HWND window, const std::string& windowClass, const RECT& place) {
  for (const Child& child : childrenOfClass(window, windowClass))
    if (EqualRect(&child.place, &place)) return child;
  return std::nullopt;
}

std::string textOf(HWND window) {
  // The reported length leaves out the terminating null, hence the extra character in the buffer.
  // GetWindowTextW then returns how many characters it copied, again without the null, and the
  // string is cut to that.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return utf8(text);
}

// Puts CR LF between the lines, as a multiline edit control does, and none after the last, so the
// result can be compared with the control's whole text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// Drive C holds the program with the empty tables the build wrote, drive D a
// sample version 2 folder and an empty target.
class Win32WindowTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the window already exists when the folders are
  // filled. The tests call FormCreate themselves, after that.
  Win32WindowTest()
      : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d")}}),
        clock_({{2016, 5, 10}, {14, 3, 27}}),
        main_(app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs_, "C:\\CONV\\dorvenconv.exe"}) {
    // Without options fs::copy takes the files directly in the folder and does not descend into
    // subfolders.
    fs::copy(DORVEN_EMPTYFILES_DIR, scratch_.folder("c/CONV/EMPTYFILES"));
    sample::writeSampleFolder(scratch_.path() / "d/DATA", {.residents = 20, .seed = 2});
    scratch_.folder("d/NEW");
  }

  // The folder field's line, and its chooser button at the field's right end.
  HWND folderLine(const app::DirectoryEdit& edit) {
    // The last 24 pixels of a field belong to its button. A field from 100 to 300 is expected as a
    // line from 100 to 276 and a button from 276 to 300, meeting without a gap.
    RECT place = expectedPlace(edit);
    place.right -= 24;
    const auto line = childAt(window_.handle(), "Edit", place);
    EXPECT_TRUE(line) << edit.name();
    return line ? line->handle : nullptr;
  }
  // Like the other lookups here it reports a missing child with EXPECT and returns null, since
  // ASSERT can only be used in a function that returns void.
  HWND chooseButton(const app::DirectoryEdit& edit) {
    RECT place = expectedPlace(edit);
    place.left = place.right - 24;
    const auto button = childAt(window_.handle(), "Button", place);
    EXPECT_TRUE(button) << edit.name();
    return button ? button->handle : nullptr;
  }
  HWND byCaption(const char* windowClass, const std::string& caption) {
    const auto found = findChild(window_.handle(), windowClass, caption);
    EXPECT_TRUE(found) << caption;
    return found ? found->handle : nullptr;
  }
  // Found by place, because the log's text changes during the tests and cannot serve as a key.
  HWND log() {
    const auto found = childAt(window_.handle(), "Edit", expectedPlace(main_.Memo1));
    EXPECT_TRUE(found);
    return found ? found->handle : nullptr;
  }

  // The order of declaration matters: drives_ maps folders of scratch_, main_ is given drives_,
  // clock_ and dialogs_, and window_ is built over main_. Destruction runs backwards, so the view
  // goes before the TMain it refers to.
  ScratchFolder scratch_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
  app::testing::FakeDialogs dialogs_;
  app::TMain main_;
  Win32Window window_{main_};
};

TEST_F(Win32WindowTest, ShowsEveryControlWithItsClassAndCaptionWhereTMainPlacesIt) {
  // The child windows exist before FormCreate runs, so what start-up sets has to reach them as
  // changes to the controls they follow.
  window_.show();
  main_.FormCreate(app::FolderSetUp::Skip);
  HWND window = window_.handle();

  EXPECT_EQ(textOf(window), "Dorvenhall data conversion utility 2016-05-10");
  // A client rectangle starts at 0,0, so its right and bottom are the width and height without
  // frame and caption.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 878);
  EXPECT_EQ(client.bottom, 520);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX));
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  RECT frame{};
  RECT screen{};
  GetWindowRect(window, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  // Compares sums of opposite edges, that is twice the centre, to avoid halving. The tolerance of
  // 1 covers an odd pixel left over: a window 884 wide in a work area 1919 wide starts at 517 and
  // ends at 1401, which sums to 1918 against 1919.
  EXPECT_LE(std::abs((frame.left + frame.right) - (screen.left + screen.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (screen.top + screen.bottom)), 1);

  // Captioned controls by class and caption; a label without a size starts where TMain puts it.
  const app::ViewControls controls = app::viewControlsOf(main_);
  // Check boxes, push buttons, radio items and group frames all have the Win32 class "Button", so
  // it takes the caption or the place to tell them apart.
  std::vector<std::pair<const app::Control*, const char*>> captioned;
  for (const app::Control* label : controls.labels) captioned.emplace_back(label, "Static");
  for (const app::Control* box : controls.checkBoxes) captioned.emplace_back(box, "Button");
  for (const app::Control* button : controls.buttons) captioned.emplace_back(button, "Button");
  for (const auto& [control, windowClass] : captioned) {
    const auto found = findChild(window, windowClass, control->caption());
    ASSERT_TRUE(found) << control->name();
    RECT expected = expectedPlace(*control);
    // A width of 0 means that TMain gives no size, so only the top left corner can be compared,
    // along with the label having some width at all.
    if (control->geometry().width == 0) {
      EXPECT_EQ(found->place.left, expected.left) << control->name();
      EXPECT_EQ(found->place.top, expected.top) << control->name();
      EXPECT_GT(found->place.right, found->place.left) << control->name();
    } else {
      EXPECT_EQ(describe(found->place), describe(expected)) << control->name();
    }
  }
  // The rest by class and place.
  std::vector<std::pair<const app::Control*, const char*>> placed{{&main_.Memo1, "Edit"},
                                                                  {&main_.RadioGroup1, "Button"}};
  for (const app::Control* picker : controls.datePickers) placed.emplace_back(picker, "SysDateTimePick32");
  for (const app::Control* bar : controls.progressBars) placed.emplace_back(bar, "msctls_progress32");
  for (const app::Control* panel : controls.panels) placed.emplace_back(panel, "Static");
  for (const auto& [control, windowClass] : placed)
    EXPECT_TRUE(childAt(window, windowClass, expectedPlace(*control))) << control->name();
  for (const app::DirectoryEdit* edit : controls.folderFields) {
    EXPECT_EQ(textOf(folderLine(*edit)), "Select a directory");
    EXPECT_EQ(textOf(chooseButton(*edit)), "...");
  }

  // Both debit items inside the frame, the first selected.
  const RECT group = expectedPlace(main_.RadioGroup1);
  // An item lies wholly inside the frame exactly when its intersection with the frame is the item
  // itself. IntersectRect returns zero when the two do not meet, which fails the check too.
  for (const char* item : {"1st of month", "End of month"}) {
    const auto found = findChild(window, "Button", item);
    ASSERT_TRUE(found) << item;
    RECT inside{};
    EXPECT_TRUE(IntersectRect(&inside, &found->place, &group) && EqualRect(&inside, &found->place)) << item;
  }
  EXPECT_EQ(SendMessageW(byCaption("Button", "1st of month"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(byCaption("Button", "End of month"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The dates start-up gives, the start date's picker ending at 30/11/9999.
  const std::vector<std::pair<const app::DateTimePicker*, SYSTEMTIME>> dates{
      {&main_.DateTimePicker1, {2016, 5, 0, 10, 0, 0, 0, 0}},
      {&main_.DateTimePicker2, {2015, 5, 0, 11, 0, 0, 0, 0}},
      {&main_.DateTimePicker3, {2015, 5, 0, 11, 0, 0, 0, 0}}};
  // The third number of each date above is wDayOfWeek, left at 0, so year, month and day are
  // compared one by one and the rest is ignored.
  for (const auto& [picker, date] : dates) {
    const auto shown = childAt(window, "SysDateTimePick32", expectedPlace(*picker));
    ASSERT_TRUE(shown) << picker->name();
    SYSTEMTIME got{};
    ASSERT_EQ(SendMessageW(shown->handle, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
    EXPECT_EQ(std::tuple(got.wYear, got.wMonth, got.wDay), std::tuple(date.wYear, date.wMonth, date.wDay))
        << picker->name();
  }
  SYSTEMTIME range[2]{};
  const auto start = childAt(window, "SysDateTimePick32", expectedPlace(main_.DateTimePicker1));
  ASSERT_TRUE(start);
  // The reply's flags say which limits are set, and range[1] holds the upper one, so GDTR_MAX is
  // checked before the date is read.
  EXPECT_TRUE(SendMessageW(start->handle, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)) & GDTR_MAX);
  EXPECT_EQ(std::tuple(range[1].wYear, range[1].wMonth, range[1].wDay), std::tuple(9999, 11, 30));
  // A date the user picks goes back to TMain.
  NMDATETIMECHANGE change{};
  // The notification is built by hand with the picker's handle and id and sent to the parent, as
  // the control would do. The picker itself has not been moved from 10 May, so 29/02/2016 in TMain
  // can only come from change.st.
  change.nmhdr = {start->handle, static_cast<UINT_PTR>(GetDlgCtrlID(start->handle)), DTN_DATETIMECHANGE};
  change.dwFlags = GDT_VALID;
  change.st = {2016, 2, 0, 29, 0, 0, 0, 0};
  SendMessageW(window, WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(DateToText(main_.DateTimePicker1.date()), "29/02/2016");

  // "MS Sans Serif" (or what stands for it) at a fixed 11 pixels; bold where TMain says.
  for (const auto& [caption, weight] :
       {std::pair{"Before you start >>>", FW_BOLD}, std::pair{"Start charging from", FW_NORMAL}}) {
    // GetObjectW gives back the values the font was requested with, so the face name holds even
    // where the system draws with a substitute. A negative lfHeight asks for a character height in
    // pixels, without internal leading.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(byCaption("Static", caption), WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    EXPECT_EQ(font.lfHeight, -11) << caption;
    EXPECT_EQ(font.lfWeight, weight) << caption;
    EXPECT_EQ(utf8(font.lfFaceName), "MS Sans Serif") << caption;
  }

  // The log: read-only, both scroll bars, the line start-up writes.
  HWND shownLog = log();
  const LONG_PTR logStyle = GetWindowLongPtrW(shownLog, GWL_STYLE);
  EXPECT_TRUE((logStyle & ES_MULTILINE) && (logStyle & ES_READONLY) && (logStyle & WS_VSCROLL) &&
              (logStyle & WS_HSCROLL));
  EXPECT_EQ(textOf(shownLog), "LOG");
}

TEST_F(Win32WindowTest, ConvertsASampleFolderThroughTheRealControls) {
  window_.show();
  main_.FormCreate(app::FolderSetUp::Skip);
  // These handles are used until the end of the test, so each control must keep the same child
  // window while its state and text change.
  HWND convert = byCaption("Button", "Convert data now");
  HWND oldLine = folderLine(main_.DirectoryEdit1);
  HWND newLine = folderLine(main_.DirectoryEdit2);
  ASSERT_TRUE(convert && oldLine && newLine);
  EXPECT_FALSE(IsWindowEnabled(convert));

  // The gate opens on the last of the three ticks.
  const char* const ticks[] = {"I have closed down Dorvenhall (if it was running)",
                               "The rent ledger is up to date to the end of last month (not showing as forecast)",
                               "All recent arrivals and departures have been confirmed"};
  // The checks come before each click and so run with no, one and two boxes ticked. BM_CLICK is
  // handled before SendMessageW returns, so the next round sees its effect.
  for (const char* tick : ticks) {
    EXPECT_FALSE(IsWindowEnabled(oldLine)) << "before: " << tick;
    EXPECT_FALSE(IsWindowEnabled(chooseButton(main_.DirectoryEdit1))) << "before: " << tick;
    SendMessageW(byCaption("Button", tick), BM_CLICK, 0, 0);
  }
  EXPECT_TRUE(main_.CheckBox1.checked() && main_.CheckBox2.checked() && main_.CheckBox3.checked());
  EXPECT_TRUE(IsWindowEnabled(oldLine) && IsWindowEnabled(newLine));
  // TMain's state was checked above; this reads the child window, which has to show the same tick.
  EXPECT_EQ(SendMessageW(byCaption("Button", ticks[0]), BM_GETCHECK, 0, 0), BST_CHECKED);

  // One answer for each of the two chooser clicks below, in that order.
  dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
  SendMessageW(chooseButton(main_.DirectoryEdit1), BM_CLICK, 0, 0);
  SendMessageW(chooseButton(main_.DirectoryEdit2), BM_CLICK, 0, 0);
  EXPECT_EQ(dialogs_.chooserStartedAt, (std::vector<std::string>{"C:\\", "C:\\"}));
  EXPECT_EQ(textOf(oldLine), "D:\\DATA");
  EXPECT_EQ(textOf(newLine), "D:\\NEW");
  ASSERT_TRUE(IsWindowEnabled(convert));

  // End of month, through its radio item.
  SendMessageW(byCaption("Button", "End of month"), BM_CLICK, 0, 0);
  // Items count from 0, so the second one is 1. The same choice shows up after the run as the
  // debit code MEND.
  EXPECT_EQ(main_.RadioGroup1.itemIndex(), 1);

  // While the run holds the thread the window is disabled and will not close.
  struct DuringRun {
    // Each default is the opposite of what is expected later, so a value that was not filled in
    // fails its check.
    bool windowEnabled = true;
    LRESULT endSession = TRUE;
    bool stillThere = false;
    bool hourglass = false;
  };
  std::optional<DuringRun> duringRun;
  dialogs_.onKeepResponsive = [&] {
    // Takes a single sample, at the first call that finds the form disabled and the busy cursor
    // asked for. duringRun is filled before WM_CLOSE and WM_SETCURSOR go out, so a nested call
    // would return here.
    if (duringRun || main_.Form.enabled() || main_.CurrentCursor() != app::Cursor::Busy) return;
    duringRun = DuringRun{IsWindowEnabled(window_.handle()) != FALSE,
                          SendMessageW(window_.handle(), WM_QUERYENDSESSION, 0, 0), false};
    SendMessageW(window_.handle(), WM_CLOSE, 0, 0);
    duringRun->stillThere = IsWindow(window_.handle()) != FALSE;
    // Nothing moves the mouse in a test, so the question for the cursor is sent by hand: the low
    // word is the part of the window hit, the high word the mouse message behind it.
    SendMessageW(window_.handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window_.handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // System cursors loaded with a null instance are shared, so equal handles mean the same
    // cursor.
    duringRun->hourglass = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
  };
  // The conversion runs on this thread inside the click, with the hook above called from within
  // it. When SendMessageW returns the run is over and its results can be read at once.
  SendMessageW(convert, BM_CLICK, 0, 0);

  EXPECT_EQ(main_.LastClickResult(), app::ClickResult::Completed);
  // Still empty if the hook never met a busy run, in which case the checks below would have
  // nothing to read.
  ASSERT_TRUE(duringRun);
  EXPECT_FALSE(duringRun->windowEnabled);
  EXPECT_EQ(duringRun->endSession, FALSE);
  EXPECT_TRUE(duringRun->stillThere);
  EXPECT_TRUE(duringRun->hourglass);
  EXPECT_TRUE(IsWindowEnabled(window_.handle()));
  EXPECT_TRUE(IsWindowEnabled(convert));

  EXPECT_EQ(main_.RunSettings.DebitFrequencyCode, "MEND");
  // The first and last lines carry the same time because clock_ stands still at 14:03:27.
  EXPECT_EQ(main_.Memo1.lines().front(), "Started Converting 14:03:27");
  EXPECT_EQ(main_.Memo1.lines().back(), "Finished Converting 14:03:27");
  EXPECT_EQ(textOf(log()), joined(main_.Memo1.lines()));
  for (const app::ProgressBar* bar : {&main_.ProgressBar1, &main_.ProgressBar2}) {
    const auto found = childAt(window_.handle(), "msctls_progress32", expectedPlace(*bar));
    ASSERT_TRUE(found) << bar->name();
    HWND shown = found->handle;
    EXPECT_EQ(SendMessageW(shown, PBM_GETPOS, 0, 0), bar->position()) << bar->name();
    // FALSE as wParam asks for the upper limit of the range; TRUE would return the lower one.
    EXPECT_EQ(SendMessageW(shown, PBM_GETRANGE, FALSE, 0), bar->max()) << bar->name();
    EXPECT_EQ(IsWindowVisible(shown) != FALSE, bar->visible()) << bar->name();
  }
  // Compares the whole list, so a second message box during the run would fail here.
  EXPECT_EQ(dialogs_.eventsStartingWith("message: "), std::vector<std::string>{"Finished converting."});
  // The target holds the converted tables, balanced and marked.
  for (const char* table : {"APPRES.DB", "APPCHG.DB", "APPCHGST.DB", "APPACC.DB", "APPROOMS.DB"})
    EXPECT_TRUE(fs::exists(scratch_.path() / "d/NEW" / table)) << table;
  EXPECT_NE(contentOf(scratch_.path() / "d/NEW/DORVENP.INI").find("To Ledvia=10/05/2016"), std::string::npos);
}

// Tab (the dialog keys of the message loop) visits the controls in TMain's
// keyboard order: a folder field is its line and then its button, the debit
// choice its selected item; frames, labels and bars take no focus.
TEST_F(Win32WindowTest, TabVisitsTheControlsInTMainsKeyboardOrder) {
  window_.show();
  main_.FormCreate(app::FolderSetUp::Skip);
  // GetNextDlgTabItem skips disabled controls, so everything has to be enabled first: the ticks
  // open the folder fields, and the two folders then enable the Convert button, which the
  // assertion below makes sure of.
  for (app::CheckBox* box : {&main_.CheckBox1, &main_.CheckBox2, &main_.CheckBox3}) box->setChecked(true);
  dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
  main_.ChooseFolder(main_.DirectoryEdit1);
  main_.ChooseFolder(main_.DirectoryEdit2);
  ASSERT_TRUE(main_.ConvertBtn.enabled());

  HWND window = window_.handle();
  auto picker = [&](const app::Control& control) {
    const auto found = childAt(window, "SysDateTimePick32", expectedPlace(control));
    return found ? found->handle : nullptr;
  };
  const std::vector<HWND> expected{byCaption("Button", "Convert data now"),
                                   byCaption("Button", "Close"),
                                   folderLine(main_.DirectoryEdit1),
                                   chooseButton(main_.DirectoryEdit1),
                                   folderLine(main_.DirectoryEdit2),
                                   chooseButton(main_.DirectoryEdit2),
                                   byCaption("Button", main_.CheckBox1.caption()),
                                   byCaption("Button", main_.CheckBox2.caption()),
                                   byCaption("Button", main_.CheckBox3.caption()),
                                   picker(main_.DateTimePicker1),
                                   byCaption("Button", "1st of month"),
                                   byCaption("Button", main_.ArchiveCheckBox.caption()),
                                   picker(main_.DateTimePicker2),
                                   byCaption("Button", main_.OmitOldTransactionsCheckBox.caption()),
                                   picker(main_.DateTimePicker3),
                                   log()};
  // Takes the step that Tab takes in the dialog keys, without sending a key. A null control asks
  // for the first tab stop of the window.
  std::vector<HWND> visited{GetNextDlgTabItem(window, nullptr, FALSE)};
  // Normally ends when the walk comes round to its first control. The size limit ends it if that
  // does not happen: with 16 controls expected it stops at 17 visited, enough to make the
  // comparison fail.
  while (visited.size() <= expected.size()) {
    HWND next = GetNextDlgTabItem(window, visited.back(), FALSE);
    if (next == visited.front()) break;
    visited.push_back(next);
  }
  EXPECT_EQ(visited, expected);
}

// The log keeps every line, far past an edit control's default limit, and
// starts again when TMain clears it.
TEST_F(Win32WindowTest, TheLogHoldsALongRunWholeAndFollowsAClear) {
  window_.show();
  std::vector<std::string> lines;
  // Each line is 410 to 412 characters long; with the line breaks between them the 200 lines come
  // to 82,688 characters, well over the 60,000 checked below.
  for (int i = 0; i < 200; ++i) lines.push_back("Started " + std::string(400, 'x') + " " + std::to_string(i));
  for (const std::string& line : lines) main_.Memo1.add(line);
  EXPECT_GT(joined(lines).size(), 60000u);
  EXPECT_EQ(textOf(log()), joined(lines));

  // The log goes from 200 lines to one, so the view must drop the old text and not append after
  // the lines it has already shown.
  main_.Memo1.clear();
  main_.Memo1.add("LOG");
  EXPECT_EQ(textOf(log()), "LOG");
}

// The pump of a run dispatches what keeps the window alive and drops the
// user's clicks and keys meant for it.
TEST_F(Win32WindowTest, ThePumpDropsInputToTheWindowAndDispatchesTheRest) {
  window_.show();
  main_.FormCreate(app::FolderSetUp::Skip);
  HWND tick = byCaption("Button", "I have closed down Dorvenhall (if it was running)");
  // Posted and not sent, because only posted messages wait in the queue for the pump; a sent one
  // would go straight to the control.
  PostMessageW(tick, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(tick, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  PostMessageW(tick, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(tick, WM_KEYUP, VK_SPACE, 0);
  // Not input, so the pump has to dispatch it. No run is in progress, so the window accepts it and
  // is destroyed.
  PostMessageW(window_.handle(), WM_CLOSE, 0, 0);

  pumpMessagesDroppingInput(window_.handle());

  EXPECT_FALSE(main_.CheckBox3.checked());
  EXPECT_EQ(SendMessageW(tick, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindow(window_.handle()));
  // The closed window ended the message loop; the quit is left for it.
  MSG quit;
  // PM_REMOVE also takes the quit message off the thread's queue, where it would otherwise end the
  // next message loop on this thread.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace dorven::ui
