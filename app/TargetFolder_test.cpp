#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/testing/MainFixture.h"
#include "platform/FolderLock.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using testing::MainFixture;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TargetFolderTest : public MainFixture {
 protected:
  void SetUp() override {
    main().FormCreate(FolderSetUp::Skip);
    main().RunSettings.NewDataDir = "D:\\NEW\\";
    main().RunSettings.OldDataDir = "D:\\DATA\\";
  }
  fs::path newDir() const { return d_ / "NEW"; }
};

TEST_F(TargetFolderTest, EmptyTargetIsFilledWithEveryTemplateEntryHiddenOnesToo) {
  scratch_.folder("d/NEW");
  scratch_.file("c/PROGS/CONV/EMPTYFILES/.hidden.px", "hidden");
  main().DeleteAnyTablesintargetdirectory();
  main().CopyemptyTablestotargetdirectory();
  EXPECT_EQ(namesIn(newDir()),
            (std::vector<std::string>{".hidden.px", "APPCHG.DB", "APPCHGST.DB", "APPRES.DB", "APPWAIT.DB"}));
  EXPECT_EQ(contentOf(newDir() / ".hidden.px"), "hidden");
}

TEST_F(TargetFolderTest, DeletionTakesFilesOnlyAndSparesReadOnlyOnesAndSubFolders) {
  scratch_.file("d/NEW/appres.db", "old target");
  scratch_.file("d/NEW/.hidden", "x");
  scratch_.file("d/NEW/SUB/INNER.DB", "inner");
  const fs::path readOnly = scratch_.file("d/NEW/appchg.db", "read-only");
  ::chmod(readOnly.c_str(), 0444);
  main().DeleteAnyTablesintargetdirectory();
  EXPECT_EQ(namesIn(newDir()), (std::vector<std::string>{"SUB", "appchg.db"}));
  EXPECT_EQ(contentOf(newDir() / "SUB/INNER.DB"), "inner");

  // The template of the same name never overwrites the survivor.
  main().CopyemptyTablestotargetdirectory();
  EXPECT_EQ(contentOf(newDir() / "appchg.db"), "read-only");
  EXPECT_EQ(namesIn(newDir()), (std::vector<std::string>{"APPCHGST.DB", "APPRES.DB", "APPWAIT.DB", "SUB", "appchg.db"}));
  ::chmod(readOnly.c_str(), 0644);
}

// The run holds the target's lock file while it empties the target: deleted,
// it would let a second run lock a new file of the same name.
TEST_F(TargetFolderTest, TheHeldLockFileSurvivesTheEmptying) {
  for (const char* name : {"DORVENCONV.LOCK", "dorvenconv.lock"}) {
    SCOPED_TRACE(name);
    fs::remove_all(newDir());
    scratch_.file(std::string("d/NEW/") + name);
    scratch_.file("d/NEW/OLD.DB", "old");
    const platform::FolderLock lock(drives_, "D:\\NEW\\");
    main().DeleteAnyTablesintargetdirectory();
    EXPECT_EQ(namesIn(newDir()), std::vector<std::string>{name});
    EXPECT_THROW(platform::FolderLock(drives_, "D:\\NEW\\"), platform::FolderInUseError);
  }
}

TEST_F(TargetFolderTest, TemplateSubFoldersAreNotCopied) {
  scratch_.folder("d/NEW");
  scratch_.file("c/PROGS/CONV/EMPTYFILES/EXTRA/X.DB");
  main().CopyemptyTablestotargetdirectory();
  EXPECT_FALSE(fs::exists(newDir() / "EXTRA"));
  EXPECT_TRUE(fs::exists(newDir() / "APPCHG.DB"));
}

TEST_F(TargetFolderTest, MissingTargetFolderGetsNothing) {
  main().DeleteAnyTablesintargetdirectory();
  main().CopyemptyTablestotargetdirectory();
  EXPECT_FALSE(fs::exists(newDir()));
}

TEST_F(TargetFolderTest, SettingsFileFromTheTemplatesIsKeptOverTheOldOne) {
  scratch_.folder("d/NEW");
  scratch_.file("c/PROGS/CONV/EMPTYFILES/DORVENP.INI", "template settings");
  main().CopyemptyTablestotargetdirectory();
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "template settings");
}

TEST_F(TargetFolderTest, SettingsFileIsFoundWhateverTheCaseOfItsName) {
  scratch_.folder("d/NEW");
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  EXPECT_EQ(namesIn(newDir()), std::vector<std::string>{"DORVENP.INI"});
  fs::remove(old_ / "DORVENP.INI");
  fs::remove(newDir() / "DORVENP.INI");
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  EXPECT_TRUE(namesIn(newDir()).empty());
}

TEST_F(TargetFolderTest, PathsLongerThanAHundredCharactersAreCopied) {
  const std::string deep = "a-folder-name-that-is-rather-long-on-purpose/" + std::string(60, 'x') + "/" +
                           std::string(60, 'y');
  scratch_.file("d/" + deep + "/SOURCE/TABLE.DB", "long");
  scratch_.folder("d/" + deep + "/TARGET");
  std::string folder = "D:\\" + deep;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  ASSERT_GT(folder.size(), 100u);
  main().Copythesefiles(folder + "\\SOURCE\\", folder + "\\TARGET\\", "*.*");
  EXPECT_EQ(contentOf(d_ / deep / "TARGET/TABLE.DB"), "long");
}

}  // namespace
}  // namespace dorven::app
