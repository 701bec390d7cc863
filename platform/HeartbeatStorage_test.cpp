/*
 * Runs HeartbeatStorage over the host's real storage in a scratch folder and counts its beats. The
 * first test walks a table of operations in order, each step building on the files, handles and
 * bytes that earlier ones left, so the rows cannot be reordered freely. The second shows that a
 * failing open beats too.
 */
#include "platform/HeartbeatStorage.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

std::span<const std::uint8_t> bytes(const char* text) {
  // The length leaves out the terminating zero: "def" gives 3 bytes.
  return {reinterpret_cast<const std::uint8_t*>(text), std::char_traits<char>::length(text)};
}

// Every operation, on the storage or on a file it opened, beats once before
// it reaches the real storage, which still does the work.
TEST(HeartbeatStorageTest, EveryOperationBeatsOnceAndIsPassedOn) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("T.DB", "abc");
  int beats = 0;
  HeartbeatStorage storage(hostStorage(), [&] { ++beats; });
  // These outlive the single steps, since the lambdas share them by reference.
  std::unique_ptr<WritableFile> written;
  std::unique_ptr<ReadableFile> read;
  std::array<std::uint8_t, 3> buffer{};

  const struct {
    const char* name;
    std::function<void()> operation;
  } operations[] = {
      {"openWrite", [&] { written = storage.openWrite(file, OpenMode::Existing); }},
      {"writeAt", [&] { written->writeAt(3, bytes("def")); }},
      {"truncate", [&] { written->truncate(5); }},
      {"sync", [&] { written->sync(); }},
      {"readAt of a written file", [&] { EXPECT_EQ(written->readAt(0, buffer), 3u); }},
      {"openRead", [&] { read = storage.openRead(file); }},
      {"readAt", [&] { EXPECT_EQ(read->readAt(2, buffer), 3u); }},
      {"exists", [&] { EXPECT_TRUE(storage.exists(file)); }},
      {"rename",
       [&] {
         // Every handle is closed first, as Windows renames no open file.
         EXPECT_EQ(read->size(), 5u);
         // Neither size() nor closing a file beats, so the rename accounts for this step's one
         // beat.
         read.reset();
         written.reset();
         storage.rename(file, scratch.path() / "U.DB");
       }},
      {"syncFolder", [&] { storage.syncFolder(scratch.path()); }},
      {"heldOpenByAnother", [&] { EXPECT_FALSE(storage.heldOpenByAnother(scratch.path() / "NONE.DB")); }},
      {"remove", [&] { storage.remove(scratch.path() / "U.DB"); }},
  };
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    const int before = beats;
    op.operation();
    EXPECT_EQ(beats, before + 1);
  }
  // "abc" became "abcdef" by the write at 3 and "abcde" by the truncation to 5; the last read,
  // from offset 2, left "cde".
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "cde");
  // Asked of the host directly: U.DB went with the removal, T.DB with the rename.
  EXPECT_FALSE(fs::exists(scratch.path() / "U.DB"));
  EXPECT_FALSE(fs::exists(file));
}

TEST(HeartbeatStorageTest, AFailingOperationHasBeatenAndThrowsAsTheRealOne) {
  ScratchFolder scratch;
  int beats = 0;
  HeartbeatStorage storage(hostStorage(), [&] { ++beats; });
  EXPECT_THROW(storage.openRead(scratch.path() / "MISSING.DB"), IoError);
  EXPECT_EQ(beats, 1);
}

}  // namespace
}  // namespace dorven::platform
