#pragma once
// The window's dialogs with the platform's own boxes: plain messages and the
// error box titled with the application title, Yes/No questions titled
// "Confirm" with the caller's default answer as the default button, the
// folder chooser (which can create folders), and the application's hourglass
// cursor. The chooser opens on the folder a field shows and answers in drive
// paths, as the fields show them. During a run it hands control to Qt's event
// loop every so often, so that the window repaints and the desktop sees it
// answer; the window drops the input meanwhile.

#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/Dialogs.h"
#include "platform/DriveMap.h"
#include "ui/window/DriveFolderDialog.h"

namespace dorven::ui {

// Asks the user for a folder, starting at startFolder (a drive path); the
// chosen folder as a drive path, or nullopt when cancelled. Throws what
// making a new folder throws.
using FolderChooser = std::function<std::optional<std::string>(QWidget* parent, const platform::DriveMap& drives,
                                                               const std::string& startFolder)>;

class QtDialogs : public app::Dialogs {
 public:
  // The window must not go 100 ms without its event loop: half of that
  // leaves room for the work between two chances, and is far longer than
  // the event loop takes when it has little to do.
  static constexpr std::chrono::milliseconds kEventLoopEvery{50};

  explicit QtDialogs(const platform::DriveMap& drives, FolderChooser chooser = chooseDriveFolder,
                     std::chrono::milliseconds eventLoopEvery = kEventLoopEvery);

  // The window the boxes come up over; until it is set they stand alone. A
  // box brings up the window with it when it is not shown yet.
  void setWindow(QWidget* window) { window_ = window; }

  void showMessage(const std::string& text) override;
  void showError(const std::string& message) override;
  // A new folder that cannot be made is reported with the error box.
  std::optional<std::string> chooseFolder(const std::string& initialFolder) override;
  void setCursor(app::Cursor cursor) override;
  // Processes the pending events when eventLoopEvery has passed since it
  // last did (on a steady clock).
  void keepResponsive() override;

 private:
  // Enter presses the default answer's button.
  bool askYesNo(const std::string& text, app::Answer defaultAnswer) override;
  int showBox(QMessageBox::Icon icon, const char* title, const std::string& text,
              QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

  const platform::DriveMap& drives_;
  FolderChooser chooser_;
  std::chrono::milliseconds eventLoopEvery_;
  std::chrono::steady_clock::time_point eventLoopLastRan_;
  QWidget* window_ = nullptr;
  bool busy_ = false;
};

}  // namespace dorven::ui
