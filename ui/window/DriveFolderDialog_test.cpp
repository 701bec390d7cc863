// The folder chooser in drive paths: where it opens, what it shows and what
// it answers, and a new folder made only when the choice is confirmed.

#include "ui/window/DriveFolderDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/testing/ScratchFolder.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchFolder;

// Acts once on the chooser when it is up, as a user would.
class ChooserUser {
 public:
  // The chooser holds its caller until it is closed, so this object has to exist before
  // chooseDriveFolder is called: its timer polls every 5 ms and fires from the dialog's own event
  // loop. Ticks that find no visible DriveFolderDialog as the active modal widget do nothing.
  explicit ChooserUser(std::function<void(DriveFolderDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = dynamic_cast<DriveFolderDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible() || !act_) return;
      // act_ is emptied before the call because typeName runs the event loop inside act, and a
      // tick arriving then would start the same actions again. The explicit nullptr is needed
      // since a moved-from std::function has an unspecified value.
      const auto act = std::move(act_);
      act_ = nullptr;
      act(*dialog);
    });
    timer_.start(5);
  }

 private:
  std::function<void(DriveFolderDialog&)> act_;
  QTimer timer_;
};

// Types a name into the open editor of a new folder and presses Enter.
void typeName(DriveFolderDialog& dialog, const QString& name) {
  // Needs the name editor of the current item to be open. indexWidget gives null otherwise, and
  // the assertion then leaves typeName but not the act that called it.
  auto* editor = qobject_cast<QLineEdit*>(dialog.tree()->indexWidget(dialog.tree()->currentIndex()));
  ASSERT_NE(editor, nullptr);
  editor->setText(name);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QCoreApplication::processEvents();  // the name is taken on the next turn of the event loop
}

// Direct children, top to bottom; an item whose folders have not been read yet gives an empty
// list.
std::vector<std::string> textsBelow(const QTreeWidgetItem* item) {
  std::vector<std::string> texts;
  for (int i = 0; i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
  return texts;
}

class DriveFolderDialogTest : public ::testing::Test {
 protected:
  // D maps to d/DATA, so D:\OLD is d/DATA/OLD in the scratch folder. The hidden folder and the
  // file beside OLD are there to be left out of the tree.
  DriveFolderDialogTest() : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d/DATA")}}) {
    scratch_.folder("d/DATA/OLD/Sub");
    scratch_.folder("d/DATA/.hidden");
    scratch_.file("d/DATA/NOTES.TXT");
  }

  // Declared before drives_, whose initializer already uses it.
  ScratchFolder scratch_;
  platform::DriveMap drives_;
};

TEST_F(DriveFolderDialogTest, OpensOnTheFieldsFolderAndShowsOnlyDrivePaths) {
  const struct {
    const char* start;
    const char* shown;
  } cases[] = {
      {"D:\\OLD", "D:\\OLD"},
      {"d:\\old", "D:\\OLD"},  // the names as on disk
      {"D:\\OLD\\SUB\\", "D:\\OLD\\Sub"},
      {"C:\\", "C:\\"},
      {"D:\\OLD\\GONE", "D:\\OLD"},  // as much of it as exists
      {"E:\\GONE", ""},             // a drive that is not mapped
      {"\\\\server\\data", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    DriveFolderDialog dialog(drives_, c.start, nullptr);
    EXPECT_EQ(dialog.chosenFolder(), c.shown);
    EXPECT_EQ(dialog.folderLine()->text().toStdString(), c.shown);
  }

  DriveFolderDialog dialog(drives_, "D:\\OLD", nullptr);
  QTreeWidget& tree = *dialog.tree();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), "C:\\");
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "D:\\");
  EXPECT_EQ(textsBelow(tree.topLevelItem(1)), std::vector<std::string>{"OLD"});  // no file, nothing hidden
  // Folders inside an item are read when it is first opened, so OLD is expanded before Sub is
  // looked for below it.
  tree.topLevelItem(1)->child(0)->setExpanded(true);
  EXPECT_EQ(textsBelow(tree.topLevelItem(1)->child(0)), std::vector<std::string>{"Sub"});
  EXPECT_FALSE(dialog.folderLine()->text().contains(QString::fromStdString(scratch_.path().string())));
}

TEST_F(DriveFolderDialogTest, AnswersTheChosenFolderAsADrivePath) {
  const struct {
    const char* name;
    std::function<void(DriveFolderDialog&)> act;
    std::optional<std::string> answer;
  } cases[] = {
      {"the folder it opened on", [](DriveFolderDialog& d) { d.accept(); }, "D:\\OLD"},
      {"a folder inside it",
       [](DriveFolderDialog& d) {
         d.tree()->currentItem()->setExpanded(true);
         d.tree()->setCurrentItem(d.tree()->currentItem()->child(0));
         d.accept();
       },
       "D:\\OLD\\Sub"},
      {"a drive's root",
       [](DriveFolderDialog& d) {
         d.tree()->setCurrentItem(d.tree()->topLevelItem(0));
         d.accept();
       },
       "C:\\"},
      {"cancelled", [](DriveFolderDialog& d) { d.reject(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChooserUser user(c.act);
    // The start is in lower case, so even the untouched choice has to come back with the name as
    // on disk.
    EXPECT_EQ(chooseDriveFolder(nullptr, drives_, "d:\\old"), c.answer);
  }
}

TEST_F(DriveFolderDialogTest, ANewFolderIsMadeOnlyWhenTheChoiceIsConfirmed) {
  {
    // The block ends this user and its timer before the second one starts.
    ChooserUser user([](DriveFolderDialog& d) {
      d.addNewFolder();
      EXPECT_EQ(d.chosenFolder(), "D:\\OLD\\New Folder");
      d.reject();
    });
    EXPECT_EQ(chooseDriveFolder(nullptr, drives_, "D:\\OLD"), std::nullopt);
    EXPECT_FALSE(fs::exists(scratch_.path() / "d/DATA/OLD/New Folder"));
  }
  ChooserUser user([this](DriveFolderDialog& d) {
    d.addNewFolder();
    typeName(d, "Sub");  // taken: the name stays
    EXPECT_EQ(d.chosenFolder(), "D:\\OLD\\New Folder");
    // Enter closes the editor even when the name is refused, so it is opened again for typeName to
    // find.
    d.tree()->editItem(d.tree()->currentItem());
    typeName(d, "a\\b");  // not a name
    EXPECT_EQ(d.folderLine()->text(), "D:\\OLD\\New Folder");
    d.tree()->editItem(d.tree()->currentItem());
    typeName(d, "Converted");
    EXPECT_EQ(d.folderLine()->text(), "D:\\OLD\\Converted");
    // Checked just before accept: the renamed folder is still an entry in the tree, with nothing
    // on disk.
    EXPECT_FALSE(fs::exists(scratch_.path() / "d/DATA/OLD/Converted"));
    d.accept();
  });
  EXPECT_EQ(chooseDriveFolder(nullptr, drives_, "D:\\OLD"), "D:\\OLD\\Converted");
  EXPECT_TRUE(fs::is_directory(scratch_.path() / "d/DATA/OLD/Converted"));
}

}  // namespace
}  // namespace dorven::ui
