// Telling that another program has a file open so that nobody else may have
// it alone: the other program is a second process (hold_file).

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Storage.h"
#include "platform/testing/HeldFile_windows.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

TEST(HeldOpenTest, AFileHeldOpenWithoutSharingIsHeldUntilLetGo) {
  Storage& storage = hostStorage();
  const testing::ScratchFolder scratch;
  const std::filesystem::path ledger = scratch.file("APPACC.DB", "ledger");
  const std::filesystem::path other = scratch.file("APPRES.DB", "residents");
  EXPECT_FALSE(storage.heldOpenByAnother(ledger));
  {
    const testing::HeldFile held(ledger);
    EXPECT_TRUE(storage.heldOpenByAnother(ledger));
    EXPECT_FALSE(storage.heldOpenByAnother(other));
  }
  EXPECT_FALSE(storage.heldOpenByAnother(ledger));
  EXPECT_EQ(testing::contentOf(ledger), "ledger");
  EXPECT_FALSE(storage.heldOpenByAnother(scratch.path() / "APPCHG.DB"));
}

TEST(HeldOpenTest, AFolderIsNoPlainFile) {
  const testing::ScratchFolder scratch;
  try {
    hostStorage().heldOpenByAnother(scratch.path());
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(error.reason().rfind("not a plain file", 0), 0u) << error.what();
  }
}

}  // namespace
}  // namespace dorven::platform
