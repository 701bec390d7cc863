/*
 * Checks the lock probe against the real host storage, with drive C mapped to a scratch folder.
 * The first test runs a table of locks held through LockHolder and compares the answer for each;
 * the second covers a missing file, a symbolic link and a folder.
 */
#include "platform/RecordLockProbe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FileError.h"
#include "platform/testing/LockHolder.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;
using testing::LockHolder;
using testing::lockRecord;
using testing::ScratchFolder;

// What another process holds on the file while the probe looks.
struct Case {
  const char* what;
  std::function<void(int fd)> lock;  // nullptr: nobody holds anything
  bool seen;
};

TEST(RecordLockProbeTest, SeesEveryRecordLockOfAnotherProcess) {
  const std::vector<Case> cases = {
      {"nothing held", nullptr, false},
      {"a write lock on the whole file", [](int fd) { lockRecord(fd, F_WRLCK, 0, 0); }, true},
      {"a read lock on one byte far beyond the end", [](int fd) { lockRecord(fd, F_RDLCK, 0x7FFFFFF0, 1); }, true},
      {"a flock lock, which is another kind", [](int fd) {
         // Throwing here keeps a failed flock from passing as "not seen", which is the expected
         // answer for this case.
         if (::flock(fd, LOCK_EX) != 0) throw std::runtime_error("no flock");
       }, false},
  };
  ScratchFolder scratch;
  const fs::path file = scratch.file("PDOXUSRS.LCK", "users");
  const DriveMap drives({{'C', scratch.path()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that each holder is destroyed before the next case starts.
    std::optional<LockHolder> holder;
    if (c.lock)
      holder.emplace([&](const std::function<void()>& hold) {
        // Opened and locked inside the callback, since a POSIX record lock belongs to the process
        // that sets it and is not inherited across a fork.
        const int fd = ::open(file.c_str(), O_RDWR);
        c.lock(fd);
        hold();
      });
    // The lower-case name must still reach PDOXUSRS.LCK; taken for a missing file, it would answer
    // false and fail the two record lock cases.
    EXPECT_EQ(recordLockedByAnother(hostStorage(), drives, "C:\\pdoxusrs.lck"), c.seen);
  }
  EXPECT_EQ(contentOf(file), "users");
}

TEST(RecordLockProbeTest, AMissingFileHoldsNoLockAndAnythingButAPlainFileIsAnError) {
  ScratchFolder scratch;
  const DriveMap drives({{'C', scratch.path()}});
  EXPECT_FALSE(recordLockedByAnother(hostStorage(), drives, "C:\\PARADOX.LCK"));
  // Looking must not create the file either.
  EXPECT_FALSE(fs::exists(scratch.path() / "PARADOX.LCK"));

  fs::create_symlink(scratch.file("elsewhere"), scratch.path() / "PARADOX.LCK");
  scratch.folder("PDOXUSRS.LCK");
  for (const char* path : {"C:\\PARADOX.LCK", "C:\\PDOXUSRS.LCK"}) {
    try {
      recordLockedByAnother(hostStorage(), drives, path);
      // Reached only when nothing was thrown; an exception other than FileError escapes the catch
      // and fails the test too.
      ADD_FAILURE() << path << " was looked into";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), path);
    }
  }
}

}  // namespace
}  // namespace dorven::platform
