// The host storage keeps a file without write permission as it is, even for
// root, as Windows keeps a read-only file; and it opens, writes and replaces
// only plain files of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Storage.h"
#include "platform/testing/NotPlainEntries.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

TEST(HostStorageTest, AReadOnlyFileIsNeitherOpenedForWritingNorRenamedNorReplaced) {
  testing::ScratchFolder scratch;
  const fs::path table = scratch.file("APPRES.DB", "old");
  const fs::path other = scratch.file("NEW.DB", "new");
  fs::permissions(table, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Storage& storage = hostStorage();

  for (const OpenMode mode : {OpenMode::Existing, OpenMode::CreateOrTruncate}) {
    try {
      storage.openWrite(table, mode);
      ADD_FAILURE() << "opened a read-only file for writing";
    } catch (const IoError& error) {
      EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(storage.rename(table, scratch.path() / "MOVED.DB"), IoError);
  EXPECT_THROW(storage.rename(other, table), IoError);
  EXPECT_EQ(testing::contentOf(table), "old");
  EXPECT_TRUE(fs::exists(other));

  storage.openWrite(other, OpenMode::Existing);  // a writable file still opens
}

// A link, a second name of a file, a folder, a FIFO or a device where a table
// should be: every open and rename is refused naming it, without waiting on a
// FIFO, and the file behind a link keeps its bytes and the link stays a link.
TEST(HostStorageTest, OnlyAPlainFileOfItsOwnIsOpenedWrittenOrReplaced) {
  Storage& storage = hostStorage();
  for (const testing::NotPlainEntry& entry : testing::notPlainEntries()) {
    SCOPED_TRACE(entry.what);
    testing::ScratchFolder scratch;
    const fs::path real = scratch.file("elsewhere/APPROOMS.DB", "the real table");
    const fs::path other = scratch.file("OTHER.DB", "other");
    const fs::path table = scratch.path() / "APPROOMS.DB";
    if (!entry.make(table, real)) {
      ADD_FAILURE() << "cannot make " << entry.what << " here";
      continue;
    }
    const fs::file_status before = fs::symlink_status(table);
    const std::string refusal = table.string() + ": not a plain file (" + entry.kind + ")";
    const auto expectRefused = [&](const char* call, const std::function<void()>& operation) {
      try {
        operation();
        ADD_FAILURE() << call << " was not refused";
      } catch (const IoError& error) {
        EXPECT_EQ(error.what(), refusal) << call;
        EXPECT_EQ(error.path(), table) << call;
      }
    };

    EXPECT_TRUE(storage.exists(table));
    expectRefused("openRead", [&] { storage.openRead(table); });
    for (const OpenMode mode : {OpenMode::Existing, OpenMode::CreateOrTruncate, OpenMode::CreateNew})
      expectRefused("openWrite", [&] { storage.openWrite(table, mode); });
    expectRefused("rename onto it", [&] { storage.rename(other, table); });
    expectRefused("rename of it", [&] { storage.rename(table, scratch.path() / "MOVED.DB"); });

    EXPECT_EQ(fs::symlink_status(table).type(), before.type());
    EXPECT_EQ(testing::contentOf(real), "the real table");
    EXPECT_EQ(testing::contentOf(other), "other");
    EXPECT_FALSE(fs::exists(scratch.path() / "MOVED.DB"));
  }
}

}  // namespace
}  // namespace dorven::platform
