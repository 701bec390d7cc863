#pragma once
// The window of dorvenconv.exe: a Win32 view of TMain in the common controls.
// Every control of TMain (app/ViewControls.h) gets the matching child window
// at its place and size, in TMain's keyboard order; each follows its control
// through the control's observer and repaints at once (a run keeps the thread
// busy), and the user's clicks, ticks, dates and folder requests go back to
// TMain's handlers. TMain must outlive the view.
//
// While TMain's form is disabled (a run holds the thread) the window is
// disabled, refuses WM_CLOSE and WM_QUERYENDSESSION, and shows the hourglass
// while TMain asks for it. The window ends the message loop when it closes.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <vector>

#include "app/Mainmenu.h"
#include "app/ViewControls.h"

namespace dorven::ui {

class Win32Window {
 public:
  // Creates the window hidden, centred on the screen.
  explicit Win32Window(app::TMain& main);
  ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND handle() const { return window_; }
  // Shows the window and gives the first control that takes focus the focus.
  void show();

  // Runs the thread's message loop, with the dialog keys, until the window closes.
  int runMessageLoop();

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool runInProgress() const { return !main_.Form.enabled(); }

  void createFonts();
  void createControls();
  HWND createChild(const app::Control& control, const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
  HWND createChildAt(const app::Control& control, const wchar_t* windowClass, DWORD style, DWORD exStyle,
                     RECT place);
  RECT placeOf(const app::Control& control) const;
  void createRadioItems();
  void createFolderField(app::DirectoryEdit& edit);
  void createButton(app::Button& button);
  void createDatePicker(app::DateTimePicker& picker);
  void mirrorControls();
  void mirror(app::Control& control, std::vector<HWND> shown, std::function<void()> sync);
  void fitLabel(const app::Control& label, HWND shown);
  void showLog();

  app::TMain& main_;
  app::ViewControls controls_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HICON icon_ = nullptr;
  HIMAGELIST glyphs_ = nullptr;
  std::map<const app::Control*, HWND> shown_;
  std::map<const app::DirectoryEdit*, HWND> chooseButtons_;
  std::vector<HWND> radioItems_;
  // What each child's WM_COMMAND and WM_NOTIFY do, by child id.
  std::map<int, std::function<void(int code)>> commands_;
  std::map<int, std::function<void(const NMHDR&)>> notifications_;
  int nextId_ = 100;
  std::size_t shownLogLines_ = 0;
  // Set while a control's state is shown, so that the change notifications
  // of the children are not taken for the user's.
  bool mirroring_ = false;
  bool destroyedByOwner_ = false;
};

}  // namespace dorven::ui
