/*
 * Puts up message boxes owned by the main window and keeps that window alive during long work. The
 * message, error and question methods all go through showBox, and a chooser that throws ends in
 * showError too. keepResponsive is meant to be called often: it limits itself by the time since
 * the last pump and then lets pumpMessagesDroppingInput dispatch what is waiting.
 */
#include "ui/win32/Win32Dialogs.h"

#include <exception>

#include "app/Mainmenu.h"
#include "ui/win32/WideText.h"

namespace dorven::ui {

namespace {

// The three ranges are the keyboard, the mouse in the client area, and the mouse on the frame,
// which includes the caption and its close button.
bool isInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

void pumpMessagesDroppingInput(HWND window) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PeekMessageW has taken the quit message out, so it is posted again with its exit code for
      // the outer loop. Without the return, this loop would keep picking up its own message.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // Input for other windows of the thread, such as a separate top-level one, is still
    // dispatched. With a null window no input is dropped.
    if (isInput(message.message) && window != nullptr && (message.hwnd == window || IsChild(window, message.hwnd)))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

Win32Dialogs::Win32Dialogs(const platform::DriveMap& drives, Win32FolderChooser chooser,
                           std::chrono::milliseconds pumpEvery)
    : drives_(drives), chooser_(std::move(chooser)), pumpEvery_(pumpEvery) {}

int Win32Dialogs::showBox(const char* title, const std::string& text, UINT style) {
  if (window_ != nullptr && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
  return MessageBoxW(window_, wide(text).c_str(), wide(title).c_str(), style);
}

void Win32Dialogs::showMessage(const std::string& text) { showBox(app::WindowLook::applicationTitle, text, MB_OK); }

void Win32Dialogs::showError(const std::string& message) {
  showBox(app::WindowLook::applicationTitle, message, MB_OK | MB_ICONERROR);
}

bool Win32Dialogs::askYesNo(const std::string& text, app::Answer defaultAnswer) {
  // MB_YESNO puts Yes first and No second, so a default of No means the second button.
  const UINT defaultButton = defaultAnswer == app::Answer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  return showBox("Confirm", text, MB_YESNO | MB_ICONQUESTION | defaultButton) == IDYES;
}

std::optional<std::string> Win32Dialogs::chooseFolder(const std::string& initialFolder) {
  try {
    return chooser_(window_, drives_, initialFolder);
  } catch (const std::exception& error) {
    showError(error.what());
    return std::nullopt;
  }
}

// The window shows the hourglass on every WM_SETCURSOR while TMain is busy;
// this shows it at once, before the mouse next moves.
void Win32Dialogs::setCursor(app::Cursor cursor) {
  ::SetCursor(LoadCursorW(nullptr, cursor == app::Cursor::Busy ? IDC_WAIT : IDC_ARROW));
}

void Win32Dialogs::keepResponsive() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPumped_ < pumpEvery_) return;
  pumpMessagesDroppingInput(window_);
  // The clock is read again after pumping, so the interval counts from the end of the pump and
  // slow handlers do not bring the next one forward.
  lastPumped_ = std::chrono::steady_clock::now();
}

}  // namespace dorven::ui
