#pragma once
// The folder chooser, in the drive paths the window's folder fields show: the
// mapped drives, each a tree of its folders read through the drive map as it
// is opened; the chosen folder as a drive path in a line above the tree; a
// button that adds a new folder inside the chosen one, made only when the
// choice is confirmed; OK and Cancel. Host paths never show. Hidden folders
// are left out, as the Windows chooser leaves them out.

#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <optional>
#include <string>

#include "platform/DriveMap.h"

namespace dorven::ui {

class DriveFolderDialog : public QDialog {
 public:
  // Opens on startFolder (a drive path, names matched without regard to
  // case), or on as much of it as exists; on nothing when its drive is not mapped.
  DriveFolderDialog(const platform::DriveMap& drives, const std::string& startFolder, QWidget* parent);

  // The chosen folder with its names as on disk ("D:\" or "D:\DATA\OLD",
  // without a trailing backslash below a drive's root); empty when none is.
  std::string chosenFolder() const;
  // Whether the chosen folder, or a folder above it, is new (not made yet).
  bool chosenFolderIsNew() const;
  // Chooses the folder at drivePath, or as much of it as exists; returns
  // whether all of it did.
  bool choose(const std::string& drivePath);
  // Adds a new folder "New Folder" (or "New Folder (2)", ...) inside the
  // chosen one, chooses it and opens its name for editing.
  void addNewFolder();

  QTreeWidget* tree() const { return tree_; }
  QLineEdit* folderLine() const { return folderLine_; }

 private:
  void createControls();
  void addDrives();
  // Reads the folders inside item once, when it is first opened.
  void fillFolders(QTreeWidgetItem* item);
  std::string pathOf(const QTreeWidgetItem* item) const;
  void nameEdited(QTreeWidgetItem* item);
  void showChosenFolder();

  const platform::DriveMap& drives_;
  QTreeWidget* tree_ = nullptr;
  QLineEdit* folderLine_ = nullptr;
};

// Runs the chooser over parent: the chosen folder, made first when it is
// new, or nullopt when cancelled. Throws platform::FileError naming the folder
// when a new one cannot be made.
std::optional<std::string> chooseDriveFolder(QWidget* parent, const platform::DriveMap& drives,
                                             const std::string& startFolder);

}  // namespace dorven::ui
