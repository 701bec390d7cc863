/*
 * Empties and fills a target folder with real files in a scratch tree, then judges the result by
 * the names and contents left there. That is the only way to see it, since the emptying and the
 * template copy swallow their errors. The order matters: emptying first, then the templates, then
 * the old folder's settings file, because a copy never replaces what is already there. The check
 * and the copy of the settings file throw instead, and their tests compare the error texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/RunRefusal.h"
#include "app/testing/MainFixture.h"
#include "platform/FolderLock.h"
#include "platform/FileError.h"
#include "platform/testing/NotPlainEntries.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using testing::MainFixture;

// A directory iterator gives no fixed order, so the names are sorted by character code: a leading
// dot first, then upper case, then lower case, which puts SUB before appchg.db. A folder that does
// not exist makes the iterator throw, so tests for that case use fs::exists.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TargetFolderTest : public MainFixture {
 protected:
  // Skip keeps start-up from searching for folders, and the two are then set by hand. Both need
  // the closing backslash, because file names are joined to them directly. D:\NEW itself is not
  // created here; a test that needs it makes it.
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
  // The mask *.* must match names that begin with a dot as well, or .hidden.px would be left
  // behind.
  EXPECT_EQ(namesIn(newDir()),
            (std::vector<std::string>{".hidden.px", "APPCHG.DB", "APPCHGST.DB", "APPRES.DB", "APPWAIT.DB"}));
  EXPECT_EQ(contentOf(newDir() / ".hidden.px"), "hidden");
}

TEST_F(TargetFolderTest, DeletionTakesFilesOnlyAndSparesReadOnlyOnesAndSubFolders) {
  scratch_.file("d/NEW/appres.db", "old target");
  scratch_.file("d/NEW/.hidden", "x");
  scratch_.file("d/NEW/SUB/INNER.DB", "inner");
  // POSIX lets a file of mode 0444 be removed when its folder is writable, so its survival shows
  // that the deletion looks at the file's own mode.
  const fs::path readOnly = scratch_.file("d/NEW/appchg.db", "read-only");
  ::chmod(readOnly.c_str(), 0444);
  main().DeleteAnyTablesintargetdirectory();
  EXPECT_EQ(namesIn(newDir()), (std::vector<std::string>{"SUB", "appchg.db"}));
  EXPECT_EQ(contentOf(newDir() / "SUB/INNER.DB"), "inner");

  // The template of the same name never overwrites the survivor.
  main().CopyemptyTablestotargetdirectory();
  EXPECT_EQ(contentOf(newDir() / "appchg.db"), "read-only");
  // The survivor is appchg.db and the template APPCHG.DB. No second file appears, so the test for
  // an existing target ignores case even where the host file system does not.
  EXPECT_EQ(namesIn(newDir()), (std::vector<std::string>{"APPCHGST.DB", "APPRES.DB", "APPWAIT.DB", "SUB", "appchg.db"}));
  ::chmod(readOnly.c_str(), 0644);
}

// The run holds the target's lock file while it empties the target: deleted,
// it would let a second run lock a new file of the same name.
TEST_F(TargetFolderTest, TheHeldLockFileSurvivesTheEmptying) {
  // On a host that tells case apart these are two different files, and the emptying must spare
  // either spelling.
  for (const char* name : {"DORVENCONV.LOCK", "dorvenconv.lock"}) {
    SCOPED_TRACE(name);
    // Starts each round with no folder, so the lock file of the first spelling is not still there
    // in the second.
    fs::remove_all(newDir());
    scratch_.file(std::string("d/NEW/") + name);
    scratch_.file("d/NEW/OLD.DB", "old");
    // Held until the end of the round, so the emptying and the second attempt below both meet a
    // lock in use.
    const platform::FolderLock lock(platform::hostStorage(), drives_, "D:\\NEW\\");
    main().DeleteAnyTablesintargetdirectory();
    EXPECT_EQ(namesIn(newDir()), std::vector<std::string>{name});
    // A second lock on the folder is still refused, which shows that the file left behind is the
    // one being held.
    EXPECT_THROW(platform::FolderLock(platform::hostStorage(), drives_, "D:\\NEW\\"), platform::FolderInUseError);
  }
}

TEST_F(TargetFolderTest, TemplateSubFoldersAreNotCopied) {
  scratch_.folder("d/NEW");
  scratch_.file("c/PROGS/CONV/EMPTYFILES/EXTRA/X.DB");
  // The entry EXTRA is handed to the copy like a file and fails; the failure is caught for that
  // entry alone, so the tables beside it still arrive.
  main().CopyemptyTablestotargetdirectory();
  EXPECT_FALSE(fs::exists(newDir() / "EXTRA"));
  EXPECT_TRUE(fs::exists(newDir() / "APPCHG.DB"));
}

TEST_F(TargetFolderTest, MissingTargetFolderGetsNothing) {
  // Nothing is found to delete, and then each copy fails and is only noted. Neither call throws,
  // and neither makes the folder.
  main().DeleteAnyTablesintargetdirectory();
  main().CopyemptyTablestotargetdirectory();
  EXPECT_FALSE(fs::exists(newDir()));
}

TEST_F(TargetFolderTest, SettingsFileFromTheTemplatesIsKeptOverTheOldOne) {
  scratch_.folder("d/NEW");
  scratch_.file("c/PROGS/CONV/EMPTYFILES/DORVENP.INI", "template settings");
  // The templates go first, so the later copy from the old folder finds its target taken and
  // leaves it as it is.
  main().CopyemptyTablestotargetdirectory();
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "template settings");
}

TEST_F(TargetFolderTest, SettingsFileIsFoundWhateverTheCaseOfItsName) {
  scratch_.folder("d/NEW");
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  // The mask is in lower case, but the copy takes the name the search found, so the file keeps its
  // upper-case spelling.
  EXPECT_EQ(namesIn(newDir()), std::vector<std::string>{"DORVENP.INI"});
  fs::remove(old_ / "DORVENP.INI");
  fs::remove(newDir() / "DORVENP.INI");
  // With the file gone the search finds nothing, and the call ends quietly without a copy.
  main().Copythesefiles("D:\\DATA\\", "D:\\NEW\\", "dorvenp.ini");
  EXPECT_TRUE(namesIn(newDir()).empty());
}

// The old folder's settings file that is there but not a plain file of its
// own refuses the run, naming it, before anything is changed or copied.
TEST_F(TargetFolderTest, ASettingsFileThatCannotBeReadRefusesTheRun) {
  scratch_.folder("d/NEW");
  const fs::path real = scratch_.file("d/ELSEWHERE/DORVENP.INI", "[Path]\r\nOwn=1\r\n");
  for (const platform::testing::NotPlainEntry& entry : platform::testing::notPlainEntries()) {
    SCOPED_TRACE(entry.what);
    // Clears the fixture's settings file in the first round, since the entry is made under the
    // same name; in later rounds there is nothing left to remove.
    fs::remove(old_ / "DORVENP.INI");
    ASSERT_TRUE(entry.make(old_ / "DORVENP.INI", real));
    try {
      main().CheckSettingsFile();
      ADD_FAILURE() << "not refused";
    } catch (const RunRefusal& refusal) {
      EXPECT_EQ(refusal.what(), "the settings file of the old data cannot be read: " + (old_ / "DORVENP.INI").string() +
                                    ": not a plain file (" + entry.kind + ")");
    }
    EXPECT_TRUE(namesIn(newDir()).empty());
    // The file outside the old folder, which an entry may lead to, must come through the refusal
    // unchanged.
    EXPECT_EQ(contentOf(real), "[Path]\r\nOwn=1\r\n");
    // remove_all clears the entry whatever its kind; fs::remove would throw on a folder that is
    // not empty.
    fs::remove_all(old_ / "DORVENP.INI");
  }
}

// What the design expects passes: no settings file in the old folder, or one
// the templates placed in the target, which stays. A copy that fails for any
// other reason ends the run.
TEST_F(TargetFolderTest, TheSettingsFileIsCopiedOrKeptOrTheRunStops) {
  scratch_.folder("d/NEW");
  main().CheckSettingsFile();
  main().CopySettingsFile();
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "[Path]\r\nOwn=1\r\n");

  // The target now holds a settings file with other content, so the check and the copy must both
  // accept it and leave it alone.
  scratch_.file("d/NEW/DORVENP.INI", "template settings");
  main().CheckSettingsFile();
  main().CopySettingsFile();
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "template settings");

  // With the file gone from both folders, there is nothing to copy and that is no error.
  fs::remove(newDir() / "DORVENP.INI");
  fs::remove(old_ / "DORVENP.INI");
  main().CheckSettingsFile();
  main().CopySettingsFile();
  EXPECT_TRUE(namesIn(newDir()).empty());

  scratch_.file("d/DATA/DORVENP.INI", "[Path]\r\nOwn=1\r\n");
  scratch_.folder("d/NEW/DORVENP.INI/KEPT");  // a folder resists the emptying
  main().CheckSettingsFile();
  // A folder in the file's place is not the kept template file of the second step, so the copy
  // must throw here; returning normally would hide that no settings were copied.
  try {
    main().CopySettingsFile();
    ADD_FAILURE() << "a failed copy passed";
  } catch (const platform::FileError& error) {
    // Only the beginning is compared, as the message may go on with a cause after it.
    EXPECT_EQ(std::string(error.what()).find("D:\\NEW\\DORVENP.INI: cannot copy onto it: the target exists"), 0u)
        << error.what();
  }
}

TEST_F(TargetFolderTest, PathsLongerThanAHundredCharactersAreCopied) {
  const std::string deep = "a-folder-name-that-is-rather-long-on-purpose/" + std::string(60, 'x') + "/" +
                           std::string(60, 'y');
  scratch_.file("d/" + deep + "/SOURCE/TABLE.DB", "long");
  scratch_.folder("d/" + deep + "/TARGET");
  std::string folder = "D:\\" + deep;
  // The same text serves as host path and as drive path, which differ in their separators.
  std::replace(folder.begin(), folder.end(), '/', '\\');
  // Guards the premise: with shorter names the copy below would pass without testing a long path.
  ASSERT_GT(folder.size(), 100u);
  main().Copythesefiles(folder + "\\SOURCE\\", folder + "\\TARGET\\", "*.*");
  EXPECT_EQ(contentOf(d_ / deep / "TARGET/TABLE.DB"), "long");
}

}  // namespace
}  // namespace dorven::app
