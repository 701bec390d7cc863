// The boxes of the Win32 dialogs as the user meets them: a hook on this thread
// sees each box as it is activated, reads its caption, text, owner and
// default button, and answers it.

#include "ui/win32/Win32Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/win32/WideText.h"
#include "ui/win32/testing/ChildWindows.h"

namespace dorven::ui {
namespace {

// What was found out about one box. The first three fields are filled when the box is activated,
// defaultButton only when it is destroyed.
struct SeenBox {
  std::string caption;
  std::string text;
  HWND owner;
  int defaultButton;
};

// Answers every box this thread shows with answer, recording it first.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer) : answer_(answer) {
    // A hook procedure gets no user pointer, so the static current_ leads it back to this object.
    // It is set before the hook is installed; only one BoxAnswerer may live at a time.
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &BoxAnswerer::seeWindow, nullptr, GetCurrentThreadId());
  }
  // The hook goes first, so that no call can arrive after current_ is cleared.
  ~BoxAnswerer() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  std::vector<SeenBox> seen;

 private:
  static bool isBox(HWND window) {
    wchar_t windowClass[16] = {};
    GetClassNameW(window, windowClass, 16);
    // The window class that Windows gives its dialog boxes, message boxes among them.
    return std::wstring(windowClass) == L"#32770";
  }

  // The default button is the one that has the focus when the box is up:
  // the last button of the box to take it before the box goes.
  static LRESULT CALLBACK seeWindow(int code, WPARAM wParam, LPARAM lParam) {
    auto window = reinterpret_cast<HWND>(wParam);
    // Only focus moving to a direct child of a dialog counts; the owner window taking focus leaves
    // focused_ alone.
    if (current_ != nullptr && code == HCBT_SETFOCUS && window != nullptr && isBox(GetParent(window)))
      current_->focused_ = GetDlgCtrlID(window);
    // The focus settles after activation, so the default button can be filled in only now. For a
    // question with No as the default, focused_ holds IDNO here even though the posted answer was
    // IDYES.
    if (current_ != nullptr && code == HCBT_DESTROYWND && isBox(window) && !current_->seen.empty())
      current_->seen.back().defaultButton = current_->focused_;
    if (current_ != nullptr && code == HCBT_ACTIVATE && isBox(window)) {
      // The zero stands in for the default button until the box is destroyed.
      SeenBox shown{{}, {}, GetWindow(window, GW_OWNER), 0};
      wchar_t caption[128] = {};
      GetWindowTextW(window, caption, 128);
      shown.caption = utf8(caption);
      // The icon of an error or question box is a Static as well, but one without text, so empty
      // ones are passed over.
      for (const testing::Child& child : testing::childrenOf(window))
        if (child.windowClass == "Static" && !child.text.empty()) shown.text = child.text;
      current_->seen.push_back(shown);
      // Posted, not sent: the box is still being activated, and the answer must wait until its own
      // message loop runs. It looks like a click on the button with that id.
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(current_->answer_, BN_CLICKED), 0);
    }
    // The hook only watches. Passing the call on and returning its result lets the activation,
    // focus change or destruction go ahead.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline BoxAnswerer* current_ = nullptr;
  int answer_;
  int focused_ = 0;
  HHOOK hook_;
};

class Win32DialogsTest : public ::testing::Test {
 protected:
  Win32DialogsTest() {
    // Created without WS_VISIBLE, so the first box also takes the path in showBox that shows a
    // hidden owner.
    owner_ = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    dialogs_.setWindow(owner_);
  }
  ~Win32DialogsTest() override { DestroyWindow(owner_); }

  // Declared before dialogs_, which keeps a reference to it and so must be destroyed first.
  platform::DriveMap drives_{std::vector<platform::DriveMap::Drive>{}};
  HWND owner_;
  // A chooser that fails at once, so that no real folder dialog opens and chooseFolder takes its
  // error path.
  Win32Dialogs dialogs_{drives_, [](HWND, const platform::DriveMap&, const std::string&) -> std::optional<std::string> {
                          throw std::runtime_error("no chooser here");
                        }};
};

// Runs a message, an error and two questions through the same checks. In the questions the answer
// is the opposite of the default, so a box that merely returned its default button would fail the
// test.
TEST_F(Win32DialogsTest, BoxesCarryTheirCaptionsTextsAndDefaultButtonsAndBelongToTheWindow) {
  const std::string deletion =
      "Any existing files in the destination folder will be deleted\rand replaced by new Dorvenhall files.\rAre you sure ?";
  struct Case {
    const char* what;
    std::string text;
    // Calls through the app::Dialogs interface, since askYesNo is private here. Messages have no
    // result of their own, so their lambdas return true to match the result column.
    std::function<bool(app::Dialogs&, const std::string&)> ask;
    int answer;
    bool result;
    const char* caption;
    int defaultButton;
  };
  const std::vector<Case> cases{
      {"message", "Finished converting.", [](app::Dialogs& d, const std::string& t) { d.showMessage(t); return true; },
       IDOK, true, "Dorvenhall conversion utility", IDOK},
      {"error", "Not all the data files are at D:\\", [](app::Dialogs& d, const std::string& t) { d.showError(t); return true; },
       IDOK, true, "Dorvenhall conversion utility", IDOK},
      {"question, No by default, answered Yes", deletion,
       [](app::Dialogs& d, const std::string& t) { return d.confirm(t, app::Answer::No); }, IDYES, true, "Confirm", IDNO},
      {"question, Yes by default, answered No", deletion,
       [](app::Dialogs& d, const std::string& t) { return d.confirm(t, app::Answer::Yes); }, IDNO, false, "Confirm",
       IDYES},
  };
  for (const Case& c : cases) {
    // A new answerer for each case, so seen starts empty and the hook is gone before the next one
    // is set.
    BoxAnswerer boxes(c.answer);
    EXPECT_EQ(c.ask(dialogs_, c.text), c.result) << c.what;
    // An assertion that stops the test, because the lines below index the first box. It also
    // catches a second box.
    ASSERT_EQ(boxes.seen.size(), 1u) << c.what;
    EXPECT_EQ(boxes.seen[0].caption, c.caption) << c.what;
    EXPECT_EQ(boxes.seen[0].text, c.text) << c.what;
    EXPECT_EQ(boxes.seen[0].owner, owner_) << c.what;
    EXPECT_EQ(boxes.seen[0].defaultButton, c.defaultButton) << c.what;
  }
}

// The exception thrown by the fixture's chooser must not escape: its text appears in a box and the
// caller sees the same empty answer as after a cancel.
TEST_F(Win32DialogsTest, AChooserThatFailsIsReportedInTheErrorBox) {
  BoxAnswerer boxes(IDOK);
  EXPECT_EQ(dialogs_.chooseFolder("C:\\"), std::nullopt);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, "Dorvenhall conversion utility");
  EXPECT_EQ(boxes.seen[0].text, "no chooser here");
}

}  // namespace
}  // namespace dorven::ui
