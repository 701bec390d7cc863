#include "platform/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DrivePath.h"
#include "platform/testing/LockHolder.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;
using testing::LockHolder;
using testing::ScratchFolder;

class FolderLockTest : public ::testing::Test {
 protected:
  FolderLockTest() : drives_({{'C', scratch_.path()}}) { scratch_.folder("Data"); }

  // What taking the lock of folder says: "locked", or the error's text.
  std::string attempt(const std::string& folder) {
    try {
      FolderLock lock(hostStorage(), drives_, folder);
      return "locked";
    } catch (const FolderInUseError& error) {
      return std::string("in use: ") + error.what();
    } catch (const FileError& error) {
      return std::string("error: ") + error.what();
    }
  }

  ScratchFolder scratch_;
  DriveMap drives_;
};

// What attempt says while another holds the folder named by path.
std::string inUse(const std::string& path) {
  return "in use: " + DrivePath::parse(path).text() + ": another conversion is using it";
}

// Another open conflicts, in this process or another, whatever path names the
// folder; the lock goes when its holder lets go or dies.
TEST_F(FolderLockTest, AnotherHolderKeepsTheFolderUntilItLetsGoOrDies) {
  {
    std::optional<FolderLock> held(std::in_place, hostStorage(), drives_, "C:\\Data\\");
    for (const char* path : {"C:\\Data\\", "C:\\Data", "c:\\data", "C:\\Other\\..\\Data"})
      EXPECT_EQ(attempt(path), inUse(path));
    held.reset();
    EXPECT_EQ(attempt("C:\\Data\\"), "locked");
  }
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "holder killed" : "holder let go");
    LockHolder holder([&](const std::function<void()>& hold) {
      FolderLock lock(hostStorage(), drives_, "C:\\Data");
      hold();
    });
    EXPECT_EQ(attempt("C:\\Data\\"), inUse("C:\\Data"));
    if (killed) holder.kill();
    else holder.release();
    EXPECT_EQ(attempt("C:\\Data\\"), "locked");
  }
}

// The lock file is created empty, stays, and is found whatever the case of
// its name; holds() knows the folder by its file, not by its path.
TEST_F(FolderLockTest, TheLockFileStaysAndNamesTheFolder) {
  scratch_.folder("Other");
  fs::create_directory_symlink(scratch_.path() / "Data", scratch_.path() / "Linked");
  {
    const FolderLock lock(hostStorage(), drives_, "C:\\Data\\");
    EXPECT_TRUE(lock.holds(drives_, "C:\\DATA"));
    EXPECT_TRUE(lock.holds(drives_, "C:\\Linked\\"));
    EXPECT_FALSE(lock.holds(drives_, "C:\\Other\\"));
    EXPECT_FALSE(lock.holds(drives_, "C:\\Missing\\"));
    EXPECT_FALSE(lock.holds(drives_, "not a drive path"));
  }
  EXPECT_TRUE(fs::is_regular_file(scratch_.path() / "Data/DORVENCONV.LOCK"));
  EXPECT_EQ(fs::file_size(scratch_.path() / "Data/DORVENCONV.LOCK"), 0u);

  scratch_.file("Other/dorvenconv.lock");
  {
    const FolderLock lock(hostStorage(), drives_, "C:\\Other");
    EXPECT_EQ(attempt("C:\\Other"), inUse("C:\\Other"));
  }
  EXPECT_FALSE(fs::exists(scratch_.path() / "Other/DORVENCONV.LOCK"));
}

TEST_F(FolderLockTest, AFolderWhereTheLockFileCannotBeOpenedIsNotLocked) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* folder;
    std::string error;  // the start of the error
  };
  const std::string lockFile = (scratch_.path() / "Data/DORVENCONV.LOCK").string();
  const std::vector<Case> cases = {
      {"missing folder", [] {}, "C:\\Missing\\",
       "error: C:\\Missing\\DORVENCONV.LOCK: cannot open the lock file: No such file or directory"},
      {"a folder of that name", [&] { fs::create_directory(lockFile); }, "C:\\Data",
       "error: C:\\Data\\DORVENCONV.LOCK: cannot open the lock file: Is a directory"},
      {"a link of that name", [&] { fs::create_symlink(scratch_.file("target"), lockFile); }, "C:\\Data",
       "error: C:\\Data\\DORVENCONV.LOCK: cannot open the lock file: Too many levels of symbolic links"},
      {"a pipe of that name", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); }, "C:\\Data",
       "error: C:\\Data\\DORVENCONV.LOCK: the lock file is not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(lockFile);
    c.spoil();
    EXPECT_EQ(attempt(c.folder).substr(0, c.error.size()), c.error) << attempt(c.folder);
  }
}

// A program the run starts gets no copy of the lock.
TEST_F(FolderLockTest, TheLockFileIsClosedOnExec) {
  const FolderLock lock(hostStorage(), drives_, "C:\\Data\\");
  const fs::path lockFile = fs::canonical(scratch_.path() / "Data/DORVENCONV.LOCK");
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != lockFile) continue;
    ++found;
    EXPECT_NE(::fcntl(std::stoi(entry.path().filename().string()), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace dorven::platform
