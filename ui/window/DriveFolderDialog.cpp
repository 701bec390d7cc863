/*
 * Lets the user pick a folder on the mapped drives from a tree and returns its drive path. The
 * tree is the only store: a path is put together from the item texts up to the drive, and the
 * subfolders of an item are read when it is first expanded or searched. A new folder is just a
 * marked, editable item until the dialog is accepted; only then does chooseDriveFolder create it,
 * so cancelling leaves the drives untouched.
 */
#include "ui/window/DriveFolderDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "platform/DrivePath.h"
#include "platform/FileFunctions.h"

namespace dorven::ui {

namespace {

constexpr int kDriveRole = Qt::UserRole;      // on a drive's item: its letter
constexpr int kNewRole = Qt::UserRole + 1;    // on a new folder's item: true
constexpr int kFilledRole = Qt::UserRole + 2;  // its folders have been read
constexpr int kNameRole = Qt::UserRole + 3;    // on a new folder's item: its last valid name
const QString kNewFolderName = QStringLiteral("New Folder");
// What Windows does not allow in a name.
const QString kNotInAName = QStringLiteral("\\/:*?\"<>|");

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Looks at direct children only and ignores case, as Windows does when it compares file names.
QTreeWidgetItem* childNamed(QTreeWidgetItem* item, const QString& name) {
  for (int i = 0; i < item->childCount(); ++i)
    if (item->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) return item->child(i);
  return nullptr;
}

// Refuses blank names, the two dot names and names with a forbidden character. A backslash let
// through here would split one item into two path components in pathOf.
bool isValidName(const QString& name) {
  if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  for (const QChar c : name)
    if (kNotInAName.contains(c)) return false;
  return true;
}

}  // namespace

DriveFolderDialog::DriveFolderDialog(const platform::DriveMap& drives, const std::string& startFolder,
                                     QWidget* parent)
    : QDialog(parent), drives_(drives) {
  // The signals are connected before the tree is filled, so selecting the start folder also fills
  // the folder line. A start folder that does not fully exist leaves its nearest existing ancestor
  // selected.
  createControls();
  addDrives();
  choose(startFolder);
}

void DriveFolderDialog::createControls() {
  setWindowTitle(QStringLiteral("Browse for Folder"));
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  folderLine_ = new QLineEdit(this);
  folderLine_->setReadOnly(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* newFolder = buttons->addButton(QStringLiteral("Make New Folder"), QDialogButtonBox::ActionRole);

  auto* folderRow = new QFormLayout;
  folderRow->addRow(QStringLiteral("Folder:"), folderLine_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons);
  resize(360, 420);

  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillFolders(item); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showChosenFolder(); });
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { nameEdited(item); });
  connect(newFolder, &QPushButton::clicked, this, [this] { addNewFolder(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DriveFolderDialog::addDrives() {
  const QIcon driveIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const char letter : drives_.letters()) {
    auto* drive = new QTreeWidgetItem(tree_, QStringList{QString(QLatin1Char(letter)) + QStringLiteral(":\\")});
    drive->setIcon(0, driveIcon);
    drive->setData(0, kDriveRole, QChar(QLatin1Char(letter)));
    // Shows the expand arrow before anything has been read; without it the user could not open the
    // drive and so trigger the reading. fillFolders removes the arrow if nothing is found.
    drive->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

void DriveFolderDialog::fillFolders(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  // Set before the reading, so each item is read at most once, even when the reading fails.
  item->setData(0, kFilledRole, true);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // A new folder is not on the drive yet, so there is nothing to read.
  if (item->data(0, kNewRole).toBool()) return;
  std::vector<platform::FoundEntry> entries;
  try {
    const std::string folder = pathOf(item);
    entries = platform::findFiles(drives_, folder + (folder.back() == '\\' ? "*" : "\\*"), platform::faDirectory);
  } catch (const std::exception&) {
    // A folder that cannot be read shows nothing inside it.
  }
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  // Setting an icon on an item in the tree emits itemChanged, which would call nameEdited for each
  // folder added.
  const QSignalBlocker quiet(tree_);
  for (const platform::FoundEntry& entry : entries) {
    if ((entry.attributes & platform::faDirectory) == 0 || entry.name == "." || entry.name == "..") continue;
    auto* folder = new QTreeWidgetItem(item, QStringList{text(entry.name)});
    folder->setIcon(0, folderIcon);
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

std::string DriveFolderDialog::pathOf(const QTreeWidgetItem* item) const {
  platform::DrivePath path;
  // Climbs from the item to its drive and puts each name in front of those below it: from OLD in
  // DATA on drive D come OLD, then DATA, then D. The drive's letter is taken from its data, as its
  // text also holds the colon and backslash.
  for (; item->parent() != nullptr; item = item->parent())
    path.components.insert(path.components.begin(), item->text(0).toStdString());
  path.drive = item->data(0, kDriveRole).toChar().toLatin1();
  return path.text();
}

std::string DriveFolderDialog::chosenFolder() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return item == nullptr ? std::string() : pathOf(item);
}

bool DriveFolderDialog::chosenFolderIsNew() const {
  for (const QTreeWidgetItem* item = tree_->currentItem(); item != nullptr; item = item->parent())
    if (item->data(0, kNewRole).toBool()) return true;
  return false;
}

// Selects as much of the path as exists and returns true only for the whole of it. For D:\DATA\OLD
// without an OLD folder, D:\DATA is selected and the result is false. With an unknown drive the
// selection stays as it was.
bool DriveFolderDialog::choose(const std::string& drivePath) {
  platform::DrivePath path;
  try {
    path = platform::DrivePath::parse(drivePath);
  } catch (const std::exception&) {
    return false;
  }
  // The chooser shows the drives only; a network folder is not among them.
  if (path.isNetwork()) return false;
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < tree_->topLevelItemCount() && item == nullptr; ++i)
    if (tree_->topLevelItem(i)->data(0, kDriveRole).toChar() == QLatin1Char(path.drive)) item = tree_->topLevelItem(i);
  if (item == nullptr) return false;
  bool whole = true;
  for (const std::string& name : path.components) {
    // The children must be read before they can be searched, since the item may never have been
    // expanded.
    fillFolders(item);
    QTreeWidgetItem* inside = childNamed(item, text(name));
    if (inside == nullptr) {
      whole = false;
      break;
    }
    item->setExpanded(true);
    item = inside;
  }
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
  return whole;
}

void DriveFolderDialog::addNewFolder() {
  QTreeWidgetItem* parent = tree_->currentItem();
  if (parent == nullptr) return;
  // Reads the existing folders first, so that the name chosen below is free among them too.
  fillFolders(parent);
  QString name = kNewFolderName;
  // Numbering starts at 2: beside "New Folder" and "New Folder (2)" the next one is "New Folder
  // (3)".
  for (int n = 2; childNamed(parent, name) != nullptr; ++n) name = kNewFolderName + QStringLiteral(" (%1)").arg(n);
  QTreeWidgetItem* folder = nullptr;
  {
    // Keeps nameEdited from seeing the item before its mark and last valid name are both set. The
    // block ends before setCurrentItem, whose signal updates the folder line.
    const QSignalBlocker quiet(tree_);
    folder = new QTreeWidgetItem(parent, QStringList{name});
    folder->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    folder->setData(0, kNewRole, true);
    folder->setData(0, kNameRole, name);
    folder->setFlags(folder->flags() | Qt::ItemIsEditable);
  }
  parent->setExpanded(true);
  tree_->setCurrentItem(folder);
  tree_->editItem(folder);
}

// A new folder's name that Windows would refuse, or that another folder
// beside it has, goes back to the name it had.
void DriveFolderDialog::nameEdited(QTreeWidgetItem* item) {
  // itemChanged also reports changes of data, such as the mark that an item has been read, so
  // items that are not new folders are left alone.
  if (!item->data(0, kNewRole).toBool()) return;
  const QString name = item->text(0);
  const QTreeWidgetItem* parent = item->parent();
  bool taken = false;
  for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
    taken = taken || (parent->child(i) != item && parent->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0);
  // Storing or restoring the name changes the item again and would call this method from within
  // itself.
  const QSignalBlocker quiet(tree_);
  if (isValidName(name) && !taken)
    item->setData(0, kNameRole, name);
  else
    item->setText(0, item->data(0, kNameRole).toString());
  // The current item is still the same one, so no selection signal brings the folder line up to
  // date after a rename.
  showChosenFolder();
}

void DriveFolderDialog::showChosenFolder() { folderLine_->setText(text(chosenFolder())); }

std::optional<std::string> chooseDriveFolder(QWidget* parent, const platform::DriveMap& drives,
                                             const std::string& startFolder) {
  DriveFolderDialog dialog(drives, startFolder, parent);
  // Accepting with nothing selected counts as cancelling.
  if (dialog.exec() != QDialog::Accepted || dialog.chosenFolder().empty()) return std::nullopt;
  const std::string chosen = dialog.chosenFolder();
  if (dialog.chosenFolderIsNew()) platform::createFolders(drives, chosen);
  return chosen;
}

}  // namespace dorven::ui
