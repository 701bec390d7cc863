// A folder in use by another process: the built program, run as a user's
// shell runs it, while another process holds the lock of a conversion on one
// of its folders, or Dorvenhall's engine holds its lock file in the old data.
// The run is refused at once and changes nothing; once the holder is gone, a
// run goes through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/FolderLock.h"
#include "platform/testing/LockHolder.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::LockHolder;
using testing::expectOldDataWhole;
using testing::ProgramArea;
using testing::ProgramResult;

const char* const kConvert = "convert --old run/old --new run/new --yes --archive-before 2015-01-01";

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = platform::testing::contentOf(entry.path());
  return files;
}

// Byte for byte as before, but for the empty lock file a refused run leaves
// in a folder it had locked before it met the one in use.
void expectUnchanged(const fs::path& folder, const std::map<std::string, std::string>& before) {
  auto now = filesOf(folder);
  const std::string lockFile = platform::kFolderLockFileName;
  if (!before.contains(lockFile) && now.contains(lockFile) && now.at(lockFile).empty()) now.erase(lockFile);
  EXPECT_EQ(now, before) << folder;
}

class FolderInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
    area_.writeSample("pristine", 12, 3);
  }

  fs::path old() const { return area_.path() / "run/old"; }
  fs::path target() const { return area_.path() / "run/new"; }

  // The folder as the program names it: drive Z: is the host's root.
  static std::string drivePathOf(const fs::path& folder) {
    std::string path = "Z:" + folder.string() + "/";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // Runs the program while holder holds its lock: refused with exit 3 and
  // message, nothing changed in either folder; then, the holder killed, a run
  // goes through.
  void expectRefusedWhileHeld(LockHolder& holder, const std::string& message) {
    const auto oldBefore = filesOf(old());
    const auto targetBefore = filesOf(target());
    const ProgramResult refused = area_.run(kConvert);
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_NE(refused.out.find("Not converted: " + message + "\n"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("Message: " + message + "\n"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("Confirm: "), std::string::npos) << refused.out;
    EXPECT_EQ(refused.err, "Error: " + message + "\n");
    expectUnchanged(old(), oldBefore);
    expectUnchanged(target(), targetBefore);

    holder.kill();
    const ProgramResult after = area_.run(kConvert);
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    expectOldDataWhole(area_.path() / "pristine", old(), "after the holder");
  }

  ProgramArea area_;
  const platform::DriveMap drives_{{{'Z', "/"}}};
};

// Another conversion (a window, or this program started twice) holds the old
// folder or the target.
TEST_F(FolderInUseTest, AConversionRunningOnTheSameFolderRefusesTheRun) {
  for (const bool oldFolder : {true, false}) {
    SCOPED_TRACE(oldFolder ? "old folder" : "target");
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(target());
    fs::create_directories(target());
    const std::string held = drivePathOf(oldFolder ? old() : target());
    LockHolder conversion([&](const std::function<void()>& hold) {
      const platform::FolderLock lock(platform::hostStorage(), drives_, held);
      hold();
    });
    expectRefusedWhileHeld(conversion, "Another conversion is using the folder " + held +
                                           ": wait until it has finished, then try again");
  }
}

// Dorvenhall, here or on a client of a file server, holds a record lock on
// its engine's lock file while it has the data open; a lock file nobody holds
// is what a closed Dorvenhall leaves behind.
TEST_F(FolderInUseTest, DorvenhallStillUsingTheDataRefusesTheRun) {
  area_.copyFolder("pristine", "run/old");
  fs::create_directories(target());
  std::ofstream(old() / "PARADOX.LCK") << "engine";
  const ProgramResult closed = area_.run(kConvert);
  EXPECT_EQ(closed.status, 0) << closed.out << closed.err;

  area_.copyFolder("pristine", "run/old");
  std::ofstream(old() / "PARADOX.LCK") << "engine";
  const fs::path lockFile = old() / "PARADOX.LCK";
  LockHolder dorvenhall([&](const std::function<void()>& hold) {
    const int fd = ::open(lockFile.c_str(), O_RDWR);
    platform::testing::lockRecord(fd, F_WRLCK, 0, 0);
    hold();
  });
  expectRefusedWhileHeld(dorvenhall, "Dorvenhall is still using the data in " + drivePathOf(old()) +
                                         " (PARADOX.LCK is locked): please close down Dorvenhall on every "
                                         "computer, then try again");
}

}  // namespace
}  // namespace dorven::ui
