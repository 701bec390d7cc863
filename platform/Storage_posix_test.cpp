// The host storage keeps a file without write permission as it is, even for
// root, as Windows keeps a read-only file.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Storage.h"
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

}  // namespace
}  // namespace dorven::platform
