/*
 * Checks the failing storage against real files in a temporary folder. A table of mutating
 * operations is run with the first operation set to fail; further tests cover the count, the crash
 * point, the byte budget and unreadable paths. Results on disk are read with plain streams, not
 * through the storage under test, which after a crash would refuse to read.
 */
#include "platform/testing/FaultyStorage.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

// The span only borrows the text. A temporary string is fine as an argument to writeAt, since it
// lives until the call returns, but the span must not be kept longer.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FaultyStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    folder_ = fs::temp_directory_path() /
              ("faulty_storage_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name, so it is cleared before the
    // known a.txt is put in.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    put("a.txt", "alpha");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void put(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  std::string contentOf(const std::string& name) const;
  fs::path at(const std::string& name) const { return folder_ / name; }

  fs::path folder_;
};

// One mutating operation of each kind, with what must be true on disk when it
// was stopped before reaching the disk.
struct Mutation {
  const char* name;
  std::function<void(Storage&, const fs::path& folder)> run;
  // Looks at the disk directly. The two sync entries return true because a sync leaves no visible
  // trace to check.
  std::function<bool(const fs::path& folder)> untouched;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string FaultyStorageTest::contentOf(const std::string& name) const { return readAll(folder_ / name); }

// Each entry must make exactly one counted operation, because the test using the table fails
// operation 1 and then expects a count of 1.
const std::vector<Mutation>& mutations() {
  static const std::vector<Mutation> all = {
      {"create",
       [](Storage& s, const fs::path& f) { s.openWrite(f / "new.txt", OpenMode::CreateNew); },
       [](const fs::path& f) { return !fs::exists(f / "new.txt"); }},
      {"truncate on open",
       [](Storage& s, const fs::path& f) { s.openWrite(f / "a.txt", OpenMode::CreateOrTruncate); },
       [](const fs::path& f) { return readAll(f / "a.txt") == "alpha"; }},
      {"writeAt",
       [](Storage& s, const fs::path& f) {
         // Opening with Existing is not counted, so the write that follows is operation 1.
         auto file = s.openWrite(f / "a.txt", OpenMode::Existing);
         file->writeAt(0, bytes("ALPHA"));
       },
       [](const fs::path& f) { return readAll(f / "a.txt") == "alpha"; }},
      {"truncate",
       [](Storage& s, const fs::path& f) { s.openWrite(f / "a.txt", OpenMode::Existing)->truncate(2); },
       [](const fs::path& f) { return readAll(f / "a.txt") == "alpha"; }},
      {"sync",
       [](Storage& s, const fs::path& f) { s.openWrite(f / "a.txt", OpenMode::Existing)->sync(); },
       [](const fs::path&) { return true; }},
      {"rename",
       [](Storage& s, const fs::path& f) { s.rename(f / "a.txt", f / "b.txt"); },
       [](const fs::path& f) { return fs::exists(f / "a.txt") && !fs::exists(f / "b.txt"); }},
      {"remove",
       [](Storage& s, const fs::path& f) { s.remove(f / "a.txt"); },
       [](const fs::path& f) { return fs::exists(f / "a.txt"); }},
      {"syncFolder",
       [](Storage& s, const fs::path& f) { s.syncFolder(f); },
       [](const fs::path&) { return true; }},
  };
  return all;
}

TEST_F(FaultyStorageTest, EachKindOfMutationFailsOnceWithAnIoErrorAndLeavesTheDiskAlone) {
  for (const Mutation& m : mutations()) {
    SCOPED_TRACE(m.name);
    // The case before ran its operation a second time for real; after the rename, for example,
    // a.txt is gone and b.txt exists. Each case therefore starts by restoring the folder.
    put("a.txt", "alpha");
    fs::remove(at("new.txt"));
    fs::remove(at("b.txt"));
    // A new wrapper for each case starts the count at 0 again.
    FaultyStorage faulty(hostStorage());
    faulty.failAt(1);
    try {
      m.run(faulty, folder_);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
      // syncFolder names the folder itself in its error; the other operations name a file directly
      // inside it.
      EXPECT_TRUE(e.path() == folder_ || e.path().parent_path() == folder_) << e.path();
    }
    EXPECT_TRUE(m.untouched(folder_));
    EXPECT_EQ(faulty.operations(), 1);
    // The fault is one-shot: the same operation now goes through.
    m.run(faulty, folder_);
    EXPECT_FALSE(faulty.crashed());
  }
}

TEST_F(FaultyStorageTest, CountsOnlyMutatingOperations) {
  FaultyStorage faulty(hostStorage());
  EXPECT_TRUE(faulty.exists(at("a.txt")));
  // The array has the length of "alpha", so a full read returns 5.
  std::uint8_t buf[5];
  EXPECT_EQ(faulty.openRead(at("a.txt"))->readAt(0, buf), 5u);
  auto file = faulty.openWrite(at("a.txt"), OpenMode::Existing);
  EXPECT_EQ(file->size(), 5u);
  EXPECT_EQ(faulty.operations(), 0);

  file->writeAt(5, bytes("!"));
  file->sync();
  faulty.openWrite(at("c.txt"), OpenMode::CreateNew);
  faulty.rename(at("c.txt"), at("d.txt"));
  faulty.remove(at("d.txt"));
  faulty.syncFolder(folder_);
  // The six are the write, the sync, the creation of c.txt, the rename, the remove and the folder
  // sync. The earlier look, reads and open of an existing file added none.
  EXPECT_EQ(faulty.operations(), 6);
  EXPECT_EQ(contentOf("a.txt"), "alpha!");
}

TEST_F(FaultyStorageTest, ACrashStopsThatOperationAndEveryLaterCall) {
  FaultyStorage faulty(hostStorage());
  // The open below is not counted, so the write of "A" is operation 1 and the write of "L" is
  // operation 2, where the crash comes.
  faulty.crashAt(2);
  auto file = faulty.openWrite(at("a.txt"), OpenMode::Existing);
  // Both files are opened before the crash, to show that it reaches files already open and not
  // only new calls on the storage.
  auto reader = faulty.openRead(at("a.txt"));
  file->writeAt(0, bytes("A"));
  EXPECT_THROW(file->writeAt(1, bytes("L")), SimulatedCrash);
  EXPECT_TRUE(faulty.crashed());

  std::uint8_t buf[1];
  EXPECT_THROW(file->writeAt(2, bytes("P")), SimulatedCrash);
  EXPECT_THROW(file->sync(), SimulatedCrash);
  EXPECT_THROW(file->size(), SimulatedCrash);
  EXPECT_THROW(reader->readAt(0, buf), SimulatedCrash);
  EXPECT_THROW(faulty.openRead(at("a.txt")), SimulatedCrash);
  EXPECT_THROW(faulty.openWrite(at("a.txt"), OpenMode::Existing), SimulatedCrash);
  EXPECT_THROW(faulty.exists(at("a.txt")), SimulatedCrash);
  EXPECT_THROW(faulty.rename(at("a.txt"), at("b.txt")), SimulatedCrash);
  EXPECT_THROW(faulty.remove(at("a.txt")), SimulatedCrash);
  EXPECT_THROW(faulty.syncFolder(folder_), SimulatedCrash);

  // Only the first write arrived: "A" replaced "a", and neither "L" nor "P" reached the file.
  EXPECT_EQ(contentOf("a.txt"), "Alpha");
  EXPECT_FALSE(fs::exists(at("b.txt")));
}

TEST_F(FaultyStorageTest, AFullDiskWritesWhatFitsThenFailsLikeTheHost) {
  FaultyStorage faulty(hostStorage());
  // The budget of 4 is spent in steps: "ALPHA" over "alpha" takes 0, "12" at offset 5 takes 2, and
  // "3456" at offset 7 asks for 4 but gets the last 2. So "34" is written before the error and the
  // file ends at 9 bytes.
  faulty.limitBytes(4);
  auto file = faulty.openWrite(at("a.txt"), OpenMode::Existing);
  file->writeAt(0, bytes("ALPHA"));  // overwriting takes no space
  file->writeAt(5, bytes("12"));
  std::string message;
  try {
    file->writeAt(7, bytes("3456"));
  } catch (const IoError& e) {
    message = e.what();
    EXPECT_EQ(e.path(), at("a.txt"));
  }
  EXPECT_EQ(contentOf("a.txt"), "ALPHA1234");
  // With the budget at 0 the limit equals the offset, 9, so not even part of the write is made.
  EXPECT_THROW(file->writeAt(9, bytes("5")), IoError);
  EXPECT_EQ(contentOf("a.txt"), "ALPHA1234");

  // The real kernel's full disk gives the same words. The host storage opens
  // no device, so /dev/full is written to directly.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full absent";
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const bool failed = ::write(fd, "x", 1) < 0;
  // errno is saved before the file is closed, since close may change it.
  const int error = errno;
  ::close(fd);
  ASSERT_TRUE(failed);
  // The comparison starts at the first ": ", which leaves out the path in front of the words.
  EXPECT_EQ(message.substr(message.find(": ")), std::string(": write failed: ") + std::strerror(error));
}

// A path made unreadable fails every look at it (a folder made unlistable,
// every listing), whatever spelling reaches it, as a failing disk would;
// other paths and the counted operations go on.
TEST_F(FaultyStorageTest, APathMadeUnreadableFailsEveryLookAtIt) {
  fs::create_directories(at("sub"));
  put("sub/LOCK", "");
  FaultyStorage faulty(hostStorage());
  // The path is given with a trailing separator but looked up below as "sub" and "sub/x/..", so a
  // match shows that both sides are brought to one spelling.
  faulty.failLooksAt(at("sub/"));
  faulty.failLooksAt(at("sub/LOCK"));
  faulty.failListsOf(at("sub"));
  // The words are taken from the host at run time, so the test does not depend on how the host
  // phrases this error.
  const std::string eio = std::strerror(EIO);
  struct Case {
    const char* what;
    std::function<void()> look;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"examine", [&] { faulty.examine(at("sub"), Links::Follow); }, "examine failed: " + eio},
      {"examine through ..", [&] { faulty.examine(at("sub/x/.."), Links::DoNotFollow); }, "examine failed: " + eio},
      {"list", [&] { faulty.list(at("sub/")); }, "list failed: " + eio},
      {"lock", [&] { faulty.lockFile(at("sub/LOCK")); }, "cannot open the lock file: " + eio},
      {"look for locks", [&] { faulty.recordLockedByAnother(at("sub/LOCK")); },
       "cannot open to look for locks: " + eio},
      {"look for opens", [&] { faulty.heldOpenByAnother(at("sub/LOCK")); },
       "cannot open to see whether another program uses it: " + eio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.look();
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(error.code(), std::errc::io_error);
    }
  }
  EXPECT_TRUE(faulty.examine(at("a.txt"), Links::Follow));
  // The folder holds a.txt and sub. Listing their parent still works, because only the listed
  // folder's own path is compared, not the paths of its entries.
  EXPECT_EQ(faulty.list(folder_).size(), 2u);
  // A second storage is needed because the first also refuses to examine sub; here only the
  // listing is set to fail.
  FaultyStorage listless(hostStorage());
  listless.failListsOf(at("sub"));
  EXPECT_TRUE(listless.examine(at("sub"), Links::Follow));
  EXPECT_THROW(listless.list(at("sub")), IoError);
  EXPECT_TRUE(faulty.lockFile(at("a.txt")));
  // Looks, listings and locks are not mutating operations, whether they fail or succeed.
  EXPECT_EQ(faulty.operations(), 0);
}

}  // namespace
}  // namespace dorven::platform
