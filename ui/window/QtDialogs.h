#pragma once
// The window's dialogs with the platform's own boxes: plain messages and the
// error box titled with the application title, Yes/No questions titled
// "Confirm" with the caller's default answer as the default button, the
// folder chooser (which can create folders), and the application's hourglass
// cursor. Folders cross the chooser as host paths and reach the window as
// drive paths through the drive map.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/Dialogs.h"
#include "platform/DriveMap.h"

namespace dorven::ui {

// Asks the user for a host folder, starting at startFolder (empty when the
// start cannot be reached); nullopt when cancelled.
using FolderChooser =
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& startFolder)>;

// QFileDialog::getExistingDirectory.
std::optional<std::filesystem::path> chooseFolderWithPlatformDialog(QWidget* parent,
                                                                    const std::filesystem::path& startFolder);

class QtDialogs : public app::Dialogs {
 public:
  explicit QtDialogs(const platform::DriveMap& drives, FolderChooser chooser = chooseFolderWithPlatformDialog);

  // The window the boxes come up over; until it is set they stand alone.
  void setWindow(QWidget* window) { window_ = window; }

  void showMessage(const std::string& text) override;
  void showError(const std::string& message) override;
  // A chosen folder outside every drive is refused with the error box.
  std::optional<std::string> chooseFolder(const std::string& initialFolder) override;
  void setCursor(app::Cursor cursor) override;

 private:
  // Enter presses the default answer's button.
  bool askYesNo(const std::string& text, app::Answer defaultAnswer) override;

  const platform::DriveMap& drives_;
  FolderChooser chooser_;
  QWidget* window_ = nullptr;
  bool busy_ = false;
};

}  // namespace dorven::ui
