// The host's own drive map on POSIX: the drives of a Wine-style prefix.

#include "platform/DriveMap.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "platform/FileError.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

// Returns the FileError's message for the caller to search, or "no error" when the call succeeds.
// Other exceptions pass through and fail the test.
std::string errorOf(const auto& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  // An empty optional unsets the variable. The old value is copied into a string because setenv
  // may invalidate the pointer getenv returned.
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  ~ScopedEnvironment() {
    // Restoring backwards means that a variable set twice ends with the value it had before the
    // first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Names are kept as bare pointers, so they must outlive this object; the tests pass string
  // literals.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Covers both directions through linked drives, and the errors for a drive with no entry and for a
// prefix without a "unc" folder.
TEST(HostDriveMapTest, FollowsTheDrivesOfAWinePrefix) {
  testing::ScratchFolder scratch;
  const fs::path prefix = scratch.folder("prefix");
  scratch.file("prefix/drive_c/DORVENHA/DORVENL.INI");
  const fs::path dataDisk = scratch.folder("data-disk");
  scratch.folder("prefix/dosdevices");
  // A relative link target counts from the folder holding the link, so this leads to
  // prefix/drive_c.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_directory_symlink(dataDisk, prefix / "dosdevices/d:");
  fs::create_directory_symlink("/", prefix / "dosdevices/z:");
  fs::create_symlink("/dev/null", prefix / "dosdevices/com1");  // no drive
  ScopedEnvironment environment;
  environment.set("WINEPREFIX", prefix.string());

  // The variables are read during this call, so they must be set before it.
  const DriveMap drives = hostDriveMap();
  EXPECT_EQ(drives.hostPath("C:\\DORVENHA\\DORVENL.INI"), fs::canonical(prefix / "drive_c/DORVENHA/DORVENL.INI"));
  EXPECT_EQ(drives.hostPath("c:\\dorvenha\\dorvenl.ini"), fs::canonical(prefix / "drive_c/DORVENHA/DORVENL.INI"));
  // "x" does not exist; a missing name is kept as written below the resolved root.
  EXPECT_EQ(drives.hostPath("D:\\x"), fs::canonical(dataDisk) / "x");
  EXPECT_EQ(drives.drivePath(prefix / "drive_c/DORVENHA"), "C:\\DORVENHA");
  // As given, this path lies only under Z:'s root "/". Its resolved form lies under drive_c, a
  // longer root, so C: wins.
  EXPECT_EQ(drives.drivePath(prefix / "dosdevices/c:/DORVENHA"), "C:\\DORVENHA");
  EXPECT_EQ(drives.drivePath(dataDisk / "Converted"), "D:\\Converted");
  EXPECT_EQ(drives.drivePath("/etc"), "Z:\\etc");
  EXPECT_NE(errorOf([&] { drives.hostPath("Y:\\"); }).find("drive Y:"), std::string::npos);
  EXPECT_NE(errorOf([&] { drives.hostPath("\\\\srv\\dorven"); }).find("network paths lead to no host folder"),
            std::string::npos);
}

// Network shares are the prefix's "unc" folder's server/share entries.
TEST(HostDriveMapTest, NetworkPathsFollowTheUncFolderOfAWinePrefix) {
  testing::ScratchFolder scratch;
  const fs::path prefix = scratch.folder("prefix");
  const fs::path shared = scratch.folder("mounted-share");
  scratch.file("mounted-share/DORVENHA/APPRES.DB");
  scratch.folder("prefix/dosdevices/unc/srv");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_directory_symlink(shared, prefix / "dosdevices/unc/srv/dorven");
  ScopedEnvironment environment;
  environment.set("WINEPREFIX", prefix.string());

  const DriveMap drives = hostDriveMap();
  const fs::path share = prefix / "dosdevices/unc/srv/dorven";
  // The names below the share take their real case, while the link "dorven" stays in the path
  // instead of turning into mounted-share.
  EXPECT_EQ(drives.hostPath("\\\\srv\\dorven\\dorvenha\\appres.db"), share / "DORVENHA/APPRES.DB");
  EXPECT_EQ(drives.drivePath(share / "DORVENHA"), "\\\\srv\\dorven\\DORVENHA");
}

// The scratch folder serves as HOME and has no .wine inside, so no drive entries are found and the
// fallback pair C: and Z: is used.
TEST(HostDriveMapTest, WithoutAPrefixMapsCToTheDefaultPrefixAndZToTheRoot) {
  testing::ScratchFolder scratch;
  ScopedEnvironment environment;
  environment.set("WINEPREFIX", std::nullopt);
  environment.set("HOME", scratch.path().string());

  const DriveMap drives = hostDriveMap();
  EXPECT_EQ(drives.hostPath("C:\\DORVENHA"), fs::canonical(scratch.path()) / ".wine/drive_c/DORVENHA");
  EXPECT_EQ(drives.hostPath("z:\\"), fs::path("/"));
  std::string scratchOnZ = fs::canonical(scratch.path()).string();
  // Turns a host path such as /tmp/x into \tmp\x, so that "Z:" in front makes the expected drive
  // path.
  std::replace(scratchOnZ.begin(), scratchOnZ.end(), '/', '\\');
  EXPECT_EQ(drives.drivePath(scratch.path() / "work"), "Z:" + scratchOnZ + "\\work");
}

}  // namespace
}  // namespace dorven::platform
