/*
 * Runs the write probe on real scratch folders, once directly and once through a storage that
 * fails at a chosen operation, then looks at the folder through the host storage to see what was
 * left.
 */
#include "platform/WriteProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/FaultyStorage.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

using testing::ScratchFolder;

TEST(WriteProbeTest, AWritableFolderIsLeftAsItWas) {
  const ScratchFolder scratch;
  scratch.file("APPRES.DB", "residents");
  probeWrite(hostStorage(), scratch.path());
  // The second probe shows that the first left nothing that stops another one.
  probeWrite(hostStorage(), scratch.path());
  EXPECT_EQ(namesIn(hostStorage(), scratch.path()), std::vector<std::string>{"APPRES.DB"});
}

// Where the probe cannot be created or removed, the error names the probe and
// says which; a probe never created leaves nothing behind.
TEST(WriteProbeTest, AFailedCreationOrRemovalIsAnErrorSayingWhich) {
  struct Case {
    const char* name;
    int failingOperation;
    const char* reasonStart;
  };
  // probeWrite makes two counted operations, the CreateNew open and then the remove, so 1 fails
  // the creation and 2 the removal. Another mutating step in probeWrite would shift these numbers.
  const Case cases[] = {
      {"creation", 1, "creating a probe file failed: "},
      {"removal", 2, "removing the probe file failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch;
    FaultyStorage faulty(hostStorage());
    faulty.failAt(c.failingOperation);
    try {
      probeWrite(faulty, scratch.path());
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      // Searching backwards from position 0 can only match at the start, so a result of 0 means
      // the text begins with these words.
      EXPECT_EQ(error.reason().rfind(c.reasonStart, 0), 0u) << error.reason();
      EXPECT_EQ(error.path().parent_path(), scratch.path());
      EXPECT_EQ(error.path().filename().string().rfind("dorvenconv-probe-", 0), 0u) << error.path();
    }
    // A failed removal never reaches the disk, so the probe is still there in the other case.
    if (c.failingOperation == 1) {
      EXPECT_TRUE(namesIn(hostStorage(), scratch.path()).empty());
    }
  }
}

TEST(WriteProbeTest, AMissingFolderCannotBeWritten) {
  const ScratchFolder scratch;
  EXPECT_THROW(probeWrite(hostStorage(), scratch.path() / "NOWHERE"), IoError);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "NOWHERE"));
}

}  // namespace
}  // namespace dorven::platform
