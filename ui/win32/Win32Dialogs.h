#pragma once
// The window's dialogs with the system's own boxes (MessageBoxW, owned by the
// window): plain messages and the error box titled with the application
// title, Yes/No questions titled "Confirm" with a question icon and the
// caller's default answer as the default button, the system's folder chooser,
// and the hourglass. During a run it pumps the thread's messages every so
// often, so that the window repaints and Windows never sees it hang; the
// input meant for the window is dropped meanwhile.

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/Dialogs.h"
#include "platform/DriveMap.h"
#include "ui/win32/ShellFolderChooser.h"

namespace dorven::ui {

// Asks for a folder, starting at startFolder (a drive path): the chosen folder
// as a drive path, or nullopt when cancelled.
using Win32FolderChooser =
    std::function<std::optional<std::string>(HWND owner, const platform::DriveMap& drives, const std::string& startFolder)>;

// Dispatches the thread's waiting messages, dropping the keyboard and mouse
// input meant for window or its controls. A quit message is left for the
// message loop.
void pumpMessagesDroppingInput(HWND window);

class Win32Dialogs : public app::Dialogs {
 public:
  // Windows calls a window hung after 5 s without its messages; the issue's
  // bound is 100 ms, and half of that leaves room for the work between two chances.
  static constexpr std::chrono::milliseconds kPumpEvery{50};

  explicit Win32Dialogs(const platform::DriveMap& drives, Win32FolderChooser chooser = chooseShellFolder,
                        std::chrono::milliseconds pumpEvery = kPumpEvery);

  // The window that owns the boxes and whose input a run drops.
  void setWindow(HWND window) { window_ = window; }

  void showMessage(const std::string& text) override;
  void showError(const std::string& message) override;
  // A chooser that fails is reported with the error box.
  std::optional<std::string> chooseFolder(const std::string& initialFolder) override;
  void setCursor(app::Cursor cursor) override;
  void keepResponsive() override;

 private:
  bool askYesNo(const std::string& text, app::Answer defaultAnswer) override;
  int showBox(const char* title, const std::string& text, UINT style);

  const platform::DriveMap& drives_;
  Win32FolderChooser chooser_;
  std::chrono::milliseconds pumpEvery_;
  std::chrono::steady_clock::time_point lastPumped_;
  HWND window_ = nullptr;
};

}  // namespace dorven::ui
