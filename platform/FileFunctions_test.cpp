/*
 * Tests the file functions against real files in a scratch folder that is mapped as drive C,
 * mostly through the forms that use the host's storage. Files are made and checked with
 * std::filesystem, so the functions under test are not the only witness of their own results.
 * Failure tests compare the wording as well as the outcome, and the copy tests also check that no
 * target is left behind. One test puts a FaultyStorage between the copy and the host to stop it
 * part way.
 */
#include "platform/FileFunctions.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>

#include "platform/testing/FaultyStorage.h"
#include "platform/FileError.h"
#include "platform/testing/NotPlainEntries.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;

std::vector<std::string> namesOf(const std::vector<FoundEntry>& entries) {
  std::vector<std::string> names;
  for (const FoundEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Only FileError is caught, so another exception fails the test. When nothing is thrown, the text
// "no error" matches none of the expected messages and shows up in the failure.
std::string errorOf(const auto& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

// Takes the write permission from owner, group and others and leaves the remaining permissions as
// they were.
void makeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// The members are initialised in the order they are declared, and each needs the one before: c_ is
// made inside scratch_, and drives_ maps C to c_. Reordering them would use a member before it is
// built.
class FileFunctionsTest : public ::testing::Test {
 protected:
  FileFunctionsTest() : c_(scratch_.folder("c")), drives_({{'C', c_}}) {}
  testing::ScratchFolder scratch_;
  fs::path c_;
  DriveMap drives_;
};

// Fills C:\Data with names in mixed case, one without an extension, one hidden and one in a
// sub-folder, so that pattern, mask and sort order can each change the result.
class FileSearchTest : public FileFunctionsTest {
 protected:
  FileSearchTest() {
    scratch_.file("c/Data/appres.db", "0123456789");
    scratch_.file("c/Data/ARCRES01.DB", "abc");
    scratch_.file("c/Data/arcres02.db");
    scratch_.file("c/Data/Zeta.txt");
    scratch_.file("c/Data/_under.db");
    scratch_.file("c/Data/noext");
    scratch_.file("c/Data/.hidden.db");
    scratch_.file("c/Data/Sub/inner.db");
  }
};

// The order expected here ignores case, so "ARCRES01.DB" stands between "appres.db" and
// "arcres02.db". "_under.db" comes after "Zeta.txt" because "_" follows the capital letters in
// ASCII but precedes the small ones. "*.*" also has to find "noext", which has no dot, as it does
// on Windows.
TEST_F(FileSearchTest, FindsWhatTheMaskAndPatternAskForInWindowsOrder) {
  struct Case {
    const char* pattern;
    unsigned mask;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"C:\\Data\\*.*", faAnyFile,
       {".", "..", ".hidden.db", "appres.db", "ARCRES01.DB", "arcres02.db", "noext", "Sub", "Zeta.txt",
        "_under.db"}},
      {"C:\\Data\\*.*", 0, {"appres.db", "ARCRES01.DB", "arcres02.db", "noext", "Zeta.txt", "_under.db"}},
      {"C:\\Data\\*", faHidden,
       {".hidden.db", "appres.db", "ARCRES01.DB", "arcres02.db", "noext", "Zeta.txt", "_under.db"}},
      {"C:\\Data\\*.*", faDirectory,
       {".", "..", "appres.db", "ARCRES01.DB", "arcres02.db", "noext", "Sub", "Zeta.txt", "_under.db"}},
      {"C:\\Data\\*.db", faDirectory, {"appres.db", "ARCRES01.DB", "arcres02.db", "_under.db"}},
      {"c:\\data\\ARCRES*.DB", faAnyFile, {"ARCRES01.DB", "arcres02.db"}},
      {"C:/DATA/arc???02.*", 0, {"arcres02.db"}},
      {"C:\\Data\\APPRES.DB", 0, {"appres.db"}},
      {"C:\\Data\\sub", 0, {}},
      {"C:\\Data\\sub", faDirectory, {"Sub"}},
      {"C:\\data\\SUB\\*.*", faAnyFile, {".", "..", "inner.db"}},
      {"C:\\*.*", faAnyFile, {"Data"}},  // a drive's root has no "." and ".."
      {"C:\\Data\\", faAnyFile, {}},
      {"C:\\Missing\\*.*", faAnyFile, {}},
      {"C:\\Data\\appres.db\\*.*", faAnyFile, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namesOf(findFiles(drives_, c.pattern, c.mask)), c.names) << c.pattern << " mask " << c.mask;
  }
}

TEST_F(FileSearchTest, GivesSizesAndAttributes) {
  makeReadOnly(scratch_.file("c/Data/locked.db", "12345"));
  std::map<std::string, FoundEntry> byName;
  // A name the search did not give would be created below by byName[] with size 0 and no
  // attributes, and so fail its expectation.
  for (FoundEntry& entry : findFiles(drives_, "C:\\Data\\*.*", faAnyFile)) byName[entry.name] = entry;

  EXPECT_EQ(byName["appres.db"].size, 10u);
  EXPECT_EQ(byName["appres.db"].attributes, faArchive);
  EXPECT_EQ(byName["ARCRES01.DB"].size, 3u);
  EXPECT_EQ(byName[".hidden.db"].attributes, faArchive | faHidden);
  EXPECT_EQ(byName["locked.db"].attributes, faArchive | faReadOnly);
  EXPECT_EQ(byName["locked.db"].size, 5u);
  EXPECT_EQ(byName["Sub"].attributes, faDirectory);
  // The dot entries carry faDirectory alone, although their names begin with a dot like that of a
  // hidden file.
  EXPECT_EQ(byName["."].attributes, faDirectory);
  EXPECT_EQ(byName[".."].attributes, faDirectory);
}

TEST_F(FileSearchTest, FindFirstAndNextWalkTheSameListing) {
  std::vector<std::string> walked;
  FileSearch search = findFirst(drives_, "C:\\Data\\*.*", faAnyFile);
  // The first entry is already current after findFirst, so the loop asks found() before its first
  // findNext().
  for (bool more = search.found(); more; more = search.findNext()) walked.push_back(search.entry().name);
  EXPECT_EQ(walked, namesOf(findFiles(drives_, "C:\\Data\\*.*", faAnyFile)));
  // A call past the end must stay false, not move on or start again.
  EXPECT_FALSE(search.findNext());
  search.findClose();
  EXPECT_FALSE(search.found());
  EXPECT_FALSE(findFirst(drives_, "C:\\Data\\*.xyz", faAnyFile).found());
}

// "data" matches both "Data" and "DATA" and neither exactly, so the search must fail and name both
// folders instead of choosing one.
TEST_F(FileSearchTest, FolderWithTwinNamesOnTheWayIsAnError) {
  scratch_.folder("c/DATA");
  const std::string message = errorOf([&] { findFiles(drives_, "C:\\data\\*.*", faAnyFile); });
  EXPECT_NE(message.find("\"Data\""), std::string::npos) << message;
  EXPECT_NE(message.find("\"DATA\""), std::string::npos) << message;
}

// A drive without a mapping is a failure, unlike a missing folder, which gives an empty result.
TEST_F(FileSearchTest, UnmappedDriveIsAnError) {
  EXPECT_NE(errorOf([&] { findFiles(drives_, "D:\\*.*", faAnyFile); }).find("drive D:"), std::string::npos);
}

TEST_F(FileFunctionsTest, DeletesAFileNamedInAnyCase) {
  const fs::path file = scratch_.file("c/Data/APPRES.DB");
  deleteFile(drives_, "c:\\data\\appres.db");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileFunctionsTest, DeleteFailuresSayWhy) {
  scratch_.folder("c/Data/Sub");
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"C:\\Data\\gone.db", "cannot delete: does not exist"},
      {"C:\\Nowhere\\gone.db", "cannot delete: folder does not exist"},
      {"C:\\Data\\Sub", "cannot delete: it is a folder"},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf([&] { deleteFile(drives_, c.path); });
    // rfind with position 0 matches only at the start, so the message must begin with the path as
    // the caller wrote it, followed by the reason; the host path comes after and is left
    // unchecked.
    EXPECT_EQ(message.rfind(std::string(c.path) + ": " + c.reason, 0), 0u) << message;
  }
}

// The superuser may unlink any file; a read-only file must survive all the same.
TEST_F(FileFunctionsTest, ReadOnlyFileSurvivesDeletion) {
  const fs::path file = scratch_.file("c/Data/LOCKED.DB", "keep");
  makeReadOnly(file);
  const std::string message = errorOf([&] { deleteFile(drives_, "C:\\Data\\locked.db"); });
  EXPECT_NE(message.find("read-only"), std::string::npos) << message;
  // The contents are compared too, so a file that was emptied or replaced would not pass as
  // surviving.
  EXPECT_EQ(contentOf(file), "keep");
}

// What emptying a target folder does: every entry found is deleted, failures
// ignored, so read-only files and sub-folders with their contents stay.
TEST_F(FileFunctionsTest, EmptyingAFolderLeavesReadOnlyFilesAndSubFolders) {
  scratch_.file("c/Target/APPRES.DB");
  scratch_.file("c/Target/.hidden");
  scratch_.file("c/Target/Sub/inner.db");
  makeReadOnly(scratch_.file("c/Target/locked.db"));
  // The walk uses the list made by findFirst, so deleting files does not disturb it. It also meets
  // ".", ".." and "Sub", for which deleteFile throws because they are folders.
  for (FileSearch search = findFirst(drives_, "C:\\TARGET\\*.*", faAnyFile); search.found(); search.findNext()) {
    try {
      deleteFile(drives_, "C:\\TARGET\\" + search.entry().name);
    } catch (const FileError&) {
    }
  }
  // Searching with faAnyFile shows that ".hidden" was really deleted and not just left out by the
  // mask.
  EXPECT_EQ(namesOf(findFiles(drives_, "C:\\Target\\*.*", faAnyFile)),
            (std::vector<std::string>{".", "..", "locked.db", "Sub"}));
  EXPECT_TRUE(fs::exists(c_ / "Target/Sub/inner.db"));
}

TEST_F(FileFunctionsTest, CopiesTheDataToANewFile) {
  // 200000 bytes are more than the copy's buffer of 65536 holds, so the data has to go across in
  // several blocks. Multiplying by 7 runs through all 256 byte values, zero included, so a copy
  // that stopped at a zero byte would be noticed.
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  scratch_.file("c/Empty/APPCHG.DB", data);
  scratch_.folder("c/New");
  copyFile(drives_, "C:\\empty\\appchg.db", "C:\\NEW\\AppChg.db");
  EXPECT_EQ(contentOf(c_ / "New/AppChg.db"), data);
}

TEST_F(FileFunctionsTest, CopyNeverOverwrites) {
  scratch_.file("c/Empty/dorvenp.ini", "template");
  const fs::path existing = scratch_.file("c/New/DORVENP.INI", "old data");
  // The second spelling differs from the name on disk in case only; on a case-sensitive host it
  // would otherwise become a second file beside the first.
  for (const char* target : {"C:\\New\\DORVENP.INI", "C:\\New\\dorvenp.ini"}) {
    const std::string message = errorOf([&] { copyFile(drives_, "C:\\Empty\\dorvenp.ini", target); });
    EXPECT_NE(message.find("the target exists"), std::string::npos) << message;
  }
  EXPECT_EQ(contentOf(existing), "old data");
  // One entry in the listing shows that no twin in another case was made.
  EXPECT_EQ(namesOf(findFiles(drives_, "C:\\New\\*.*", 0)), std::vector<std::string>{"DORVENP.INI"});
}

TEST_F(FileFunctionsTest, CopyFailuresSayWhyAndLeaveNoTarget) {
  scratch_.file("c/Empty/a.db", "a");
  scratch_.folder("c/Empty/Sub");
  scratch_.folder("c/New");
  struct Case {
    const char* source;
    const char* target;
    const char* reason;
  };
  const Case cases[] = {
      {"C:\\Empty\\missing.db", "C:\\New\\missing.db", "does not exist"},
      {"C:\\Empty\\Sub", "C:\\New\\Sub", "cannot copy: not a plain file (a folder)"},
      {"C:\\Empty\\a.db", "C:\\NoFolder\\a.db", "folder does not exist"},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf([&] { copyFile(drives_, c.source, c.target); });
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // None of the three failures may leave an empty or partial file in the target folder.
  EXPECT_EQ(namesOf(findFiles(drives_, "C:\\New\\*.*", faAnyFile)), (std::vector<std::string>{".", ".."}));
}

// A settings file that is a link, a second name, a FIFO or a device is not
// copied: the copy neither reads through a link nor waits for a FIFO's writer.
TEST_F(FileFunctionsTest, CopyTakesOnlyAPlainFileOfItsOwn) {
  const fs::path real = scratch_.file("elsewhere/DORVENP.INI", "settings");
  scratch_.folder("c/New");
  for (const testing::NotPlainEntry& entry : testing::notPlainEntries()) {
    SCOPED_TRACE(entry.what);
    // The entry of the round before is cleared away, so each kind is made at a free name.
    fs::remove_all(c_ / "Old");
    scratch_.folder("c/Old");
    ASSERT_TRUE(entry.make(c_ / "Old/DORVENP.INI", real));
    const std::string message = errorOf([&] { copyFile(drives_, "C:\\Old\\DORVENP.INI", "C:\\New\\DORVENP.INI"); });
    // Position 0 requires the message to start with the source path and to name the kind of entry
    // that was refused.
    EXPECT_EQ(message.find("C:\\Old\\DORVENP.INI: cannot copy: not a plain file (" + std::string(entry.kind) + ")"), 0u)
        << message;
    // symlink_status looks at the entry itself, so even a link to nothing left at the target would
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c_ / "New/DORVENP.INI")));
  }
  EXPECT_EQ(contentOf(real), "settings");
}

// The copy goes through the storage it is given: a disk that fills up or
// fails part way stops it with the file that failed and why, and what was
// written of the target is removed.
TEST_F(FileFunctionsTest, ACopyStoppedByItsStorageSaysWhyAndLeavesNoTarget) {
  // Large enough to need several writes, so a fault can strike after part of the target has been
  // written.
  scratch_.file("c/Old/DORVENP.INI", std::string(200000, 's'));
  scratch_.folder("c/New");
  struct Case {
    const char* what;
    std::function<void(FaultyStorage&)> spoil;
    std::string message;
  };
  const std::string target = "C:\\New\\DORVENP.INI: ";
  const std::string hostTarget = " (" + (c_ / "New" / "DORVENP.INI").string() + ")";
  // With full blocks the limit of 100000 bytes lets the first write of 65536 through and stops the
  // second, which would reach 131072. In the other two rows the expected messages place the first
  // counted operation at the creation and the third at a write.
  const std::vector<Case> cases = {
      {"a full disk", [](FaultyStorage& faulty) { faulty.limitBytes(100000); },
       target + "cannot write: No space left on device" + hostTarget},
      {"a failing write", [](FaultyStorage& faulty) { faulty.failAt(3); },
       target + "cannot write: Input/output error" + hostTarget},
      {"a failing creation", [](FaultyStorage& faulty) { faulty.failAt(1); },
       target + "cannot create: Input/output error" + hostTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own FaultyStorage, so limits and counts do not carry over to the next.
    FaultyStorage faulty(hostStorage());
    c.spoil(faulty);
    EXPECT_EQ(errorOf([&] { copyFile(faulty, drives_, "C:\\Old\\DORVENP.INI", "C:\\New\\DORVENP.INI"); }), c.message);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c_ / "New/DORVENP.INI")));
  }
}

// The twelve folder names with their backslashes add 338 characters to "C:", and the file name
// with its backslash another 204, which makes 544. The file name alone is 203 long, below the
// usual limit of 255 for a single name.
TEST_F(FileFunctionsTest, CopyTakesPathsLongerThanAHundredCharacters) {
  std::string folder = "C:";
  fs::path hostFolder = c_;
  for (int level = 0; level < 12; ++level) {
    const std::string name = "a folder with a long name " + std::to_string(level);
    folder += "\\" + name;
    hostFolder /= name;
  }
  fs::create_directories(hostFolder);
  scratch_.file("c/source.db", "data");
  const std::string target = folder + "\\" + std::string(200, 'x') + ".db";
  // Guards the set-up: if the names were shortened, the test would stop here instead of passing
  // without a long path.
  ASSERT_GT(target.size(), 500u);
  copyFile(drives_, "C:\\source.db", target);
  EXPECT_TRUE(fileExists(drives_, target));
  EXPECT_EQ(contentOf(hostFolder / (std::string(200, 'x') + ".db")), "data");
}

TEST_F(FileFunctionsTest, CreatesOneFolderOnlyBelowAnExistingOne) {
  scratch_.folder("c/Data");
  createFolder(drives_, "C:\\DATA\\ConvertedData");
  EXPECT_TRUE(fs::is_directory(c_ / "Data/ConvertedData"));
  // The folder is asked for in another case than the one it was created in, and must still count
  // as existing.
  EXPECT_NE(errorOf([&] { createFolder(drives_, "C:\\data\\convertedDATA"); }).find("it exists"), std::string::npos);
  EXPECT_NE(errorOf([&] { createFolder(drives_, "C:\\Missing\\New"); }).find("parent folder does not exist"),
            std::string::npos);
  // createFolder must not make the missing parent on its own; that is left to createFolders.
  EXPECT_FALSE(fs::exists(c_ / "Missing"));
}

TEST_F(FileFunctionsTest, CreatesFolderWithItsParents) {
  scratch_.folder("c/Program Files");
  // "PROGRAM FILES" must lead to the existing "Program Files", and the trailing backslash adds no
  // further level.
  createFolders(drives_, "C:\\PROGRAM FILES\\Dorvenhall\\Data\\");
  EXPECT_TRUE(fs::is_directory(c_ / "Program Files/Dorvenhall/Data"));
  // Reads the names straight from the host, where a second folder in another case would show up.
  std::vector<std::string> onDisk;
  for (const auto& entry : fs::directory_iterator(c_)) onDisk.push_back(entry.path().filename().string());
  EXPECT_EQ(onDisk, std::vector<std::string>{"Program Files"}) << "no second folder in another case";
  createFolders(drives_, "c:\\program files\\dorvenhall");  // existing: nothing to do
  EXPECT_EQ(namesOf(findFiles(drives_, "C:\\*", faDirectory)), std::vector<std::string>{"Program Files"});

  scratch_.file("c/AFile");
  // The walk stops at "C:\afile", the first level, so nothing is tried below the file.
  EXPECT_NE(errorOf([&] { createFolders(drives_, "C:\\afile\\below"); }).find("a file of that name exists"),
            std::string::npos);
}

// A path that leads through a file, "C:\Data\appres.db\x", is simply absent: both functions return
// false and neither throws.
TEST_F(FileFunctionsTest, TellsFilesFromFolders) {
  scratch_.file("c/Data/APPRES.DB");
  struct Case {
    const char* path;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"C:\\data\\appres.db", true, false}, {"C:\\DATA\\APPRES.DB", true, false},
      {"C:\\Data\\appchgst.db", false, false}, {"c:\\data", false, true},
      {"C:\\data\\", false, true},            {"C:\\", false, true},
      {"C:\\Missing\\x.db", false, false},     {"C:\\Data\\appres.db\\x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileExists(drives_, c.path), c.file) << c.path;
    EXPECT_EQ(folderExists(drives_, c.path), c.folder) << c.path;
  }
  // An unmapped drive throws instead of returning false, so a wrong mapping is not mistaken for a
  // missing file.
  EXPECT_THROW(fileExists(drives_, "Q:\\appres.db"), FileError);
}

}  // namespace
}  // namespace dorven::platform
