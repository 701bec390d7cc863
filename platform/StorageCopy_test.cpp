#include "platform/StorageCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/FaultyStorage.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;
using testing::ScratchFolder;

TEST(StorageCopyTest, CopiesEveryByteIntoANewFile) {
  const ScratchFolder scratch;
  const std::string data(200'000, 'x');  // more than one buffer
  const fs::path source = scratch.file("from/T.DB", data + "end");
  copyFileThrough(hostStorage(), source, scratch.folder("to") / "T.DB");
  EXPECT_EQ(contentOf(scratch.path() / "to/T.DB"), data + "end");
}

// An existing target, a file or a folder, is never written; a source that is
// not a plain file is not read through.
TEST(StorageCopyTest, NeitherOverwritesNorReadsThroughALink) {
  const ScratchFolder scratch;
  const fs::path source = scratch.file("T.DB", "template");
  const fs::path existing = scratch.file("to/T.DB", "kept");
  EXPECT_THROW(copyFileThrough(hostStorage(), source, existing), IoError);
  EXPECT_EQ(contentOf(existing), "kept");
  const fs::path folder = scratch.folder("to/F.DB");
  EXPECT_THROW(copyFileThrough(hostStorage(), source, folder), IoError);
  EXPECT_TRUE(fs::is_empty(folder));

  fs::create_symlink(source, scratch.path() / "LINK.DB");
  try {
    copyFileThrough(hostStorage(), scratch.path() / "LINK.DB", scratch.path() / "to/L.DB");
    ADD_FAILURE() << "copied through a link";
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), (scratch.path() / "LINK.DB").string() + ": not a plain file (a symbolic link)");
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "to/L.DB"));
}

// A disk that fills up during the copy: the error names the target and the
// cause, and no part of the file stays behind.
TEST(StorageCopyTest, AFullDiskLeavesNoPartOfTheTarget) {
  const ScratchFolder scratch;
  const fs::path source = scratch.file("T.DB", std::string(5000, 't'));
  FaultyStorage full(hostStorage());
  full.limitBytes(4096);
  const fs::path target = scratch.folder("to") / "T.DB";
  try {
    copyFileThrough(full, source, target);
    ADD_FAILURE() << "a copy onto a full disk passed";
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), target.string() + ": write failed: No space left on device");
  }
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace dorven::platform
