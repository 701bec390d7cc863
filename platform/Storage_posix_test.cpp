// The host storage keeps a file without write permission as it is, even for
// root, as Windows keeps a read-only file; it opens, writes and replaces only
// plain files of their own; and it tells what a folder holds and what an entry is.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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

// A listing names every entry, a link to nothing too, with what the entry is
// once links are followed; examining tells a link from what it leads to.
TEST(HostStorageTest, ListsAFolderAndTellsWhatEachEntryIs) {
  testing::ScratchFolder scratch;
  const fs::path file = scratch.file("APPRES.DB", "12345");
  scratch.folder("Sub");
  fs::create_symlink(file, scratch.path() / "LINK.DB");
  fs::create_symlink(scratch.path() / "gone", scratch.path() / "DANGLING.DB");
  fs::create_hard_link(file, scratch.path() / "SECOND.DB");
  Storage& storage = hostStorage();

  std::map<std::string, std::optional<EntryInfo>> listed;
  for (const FolderEntry& entry : storage.list(scratch.path())) listed[entry.name] = entry.info;
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_FALSE(listed.at("DANGLING.DB"));
  EXPECT_EQ(listed.at("Sub")->kind, EntryKind::Folder);
  EXPECT_EQ(listed.at("LINK.DB")->kind, EntryKind::File);
  EXPECT_EQ(listed.at("LINK.DB")->size, 5u);
  EXPECT_EQ(listed.at("APPRES.DB")->links, 2u);
  EXPECT_EQ(listed.at("SECOND.DB")->identity, listed.at("APPRES.DB")->identity);

  EXPECT_EQ(storage.examine(scratch.path() / "LINK.DB", Links::DoNotFollow)->kind, EntryKind::Link);
  EXPECT_EQ(storage.examine(scratch.path() / "LINK.DB", Links::Follow)->identity,
            storage.examine(file, Links::DoNotFollow)->identity);
  EXPECT_FALSE(storage.examine(scratch.path() / "DANGLING.DB", Links::Follow));
  EXPECT_TRUE(storage.examine(scratch.path() / "DANGLING.DB", Links::DoNotFollow));
  EXPECT_FALSE(storage.examine(scratch.path() / "missing", Links::Follow));

  fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_TRUE(storage.examine(file, Links::Follow)->readOnly);
}

TEST(HostStorageTest, ListingOrCreatingWhereTheHostCannotSaysWhyWithItsCode) {
  testing::ScratchFolder scratch;
  const fs::path file = scratch.file("APPRES.DB");
  Storage& storage = hostStorage();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::errc code;
  };
  const Case cases[] = {
      {"listing a missing folder", [&] { storage.list(scratch.path() / "missing"); }, std::errc::no_such_file_or_directory},
      {"listing a file", [&] { storage.list(file); }, std::errc::not_a_directory},
      {"creating an existing folder", [&] { storage.createFolder(scratch.path()); }, std::errc::file_exists},
      {"creating below a missing folder", [&] { storage.createFolder(scratch.path() / "a" / "b"); },
       std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(std::string(error.what()).rfind(error.path().string() + ": ", 0), 0u) << error.what();
    }
  }
  createFolders(storage, scratch.path() / "a" / "b");
  EXPECT_TRUE(isFolder(storage, scratch.path() / "a" / "b"));
  EXPECT_THROW(createFolders(storage, file / "below"), IoError);
}

}  // namespace
}  // namespace dorven::platform
