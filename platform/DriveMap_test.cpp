/*
 * Checks DriveMap against real folders in a scratch area, with maps built by hand so that the
 * host's own drives play no part. The shared fixture nests one drive's root inside another's;
 * tests that need a linked root or a network folder build a further map. Errors are checked by the
 * text of their message, since it has to name what went wrong.
 */
#include "platform/DriveMap.h"

#include <gtest/gtest.h>

#include "platform/FileError.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

// Gives the message of a FileError, or "no error", which contains none of the texts searched for,
// so a call that wrongly succeeds fails its test.
std::string errorOf(const auto& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

class DriveMapTest : public ::testing::Test {
 protected:
  // The folders are made while the members initialise, so scratch_ must stay declared first and
  // map_ last. D: lies inside C:, the letters come in mixed case, and E:'s folder is not created
  // here.
  DriveMapTest()
      : c_(scratch_.folder("c")),
        d_(scratch_.folder("c/Deep")),
        map_({{'c', c_}, {'D', d_}, {'e', scratch_.path() / "elsewhere"}}) {
    scratch_.file("c/Data/APPRES.DB");
  }
  testing::ScratchFolder scratch_;
  fs::path c_;
  fs::path d_;
  DriveMap map_;
};

TEST_F(DriveMapTest, MapsDrivePathsToHostPaths) {
  struct Case {
    const char* drivePath;
    fs::path host;
  };
  // Covers a bare "c:", names in the wrong case, forward slashes, "." and ".." steps, and names
  // that do not exist yet.
  const Case cases[] = {
      {"C:\\", c_},
      {"c:", c_},
      {"C:\\data\\appres.db", c_ / "Data/APPRES.DB"},
      {"c:/DATA/./x/../Appres.db", c_ / "Data/APPRES.DB"},
      {"d:\\new\\file.db", d_ / "new/file.db"},
      {"E:\\a", scratch_.path() / "elsewhere/a"},
  };
  // weakly_canonical resolves the part that exists and keeps the rest, as is needed for
  // new/file.db.
  for (const Case& c : cases) EXPECT_EQ(map_.hostPath(c.drivePath), fs::weakly_canonical(c.host)) << c.drivePath;
}

TEST_F(DriveMapTest, DriveWithoutMappingIsAnErrorNamingIt) {
  const std::string message = errorOf([&] { map_.hostPath("q:\\data\\appres.db"); });
  EXPECT_NE(message.find("drive Q: is not mapped"), std::string::npos) << message;
}

TEST_F(DriveMapTest, MapsHostPathsBackThroughTheLongestRoot) {
  struct Case {
    fs::path host;
    const char* drivePath;
  };
  const Case cases[] = {
      {c_, "C:\\"},
      {c_ / "Data", "C:\\Data"},
      {c_ / "Data/APPRES.DB", "C:\\Data\\APPRES.DB"},
      {c_ / "Data/", "C:\\Data"},
      {c_ / "Data/../Data/./x", "C:\\Data\\x"},
      {d_, "D:\\"},  // D:'s root lies inside C:'s and is longer
      {d_ / "x/y", "D:\\x\\y"},
      {c_ / "DeepX", "C:\\DeepX"},  // a longer name is no sub-folder
  };
  for (const Case& c : cases) EXPECT_EQ(map_.drivePath(c.host), c.drivePath) << c.host;
}

// The path is a sibling of the c and elsewhere folders, so no root holds it even though they share
// a parent.
TEST_F(DriveMapTest, HostPathOutsideEveryRootIsAnError) {
  const std::string message = errorOf([&] { map_.drivePath(scratch_.path() / "other/x"); });
  EXPECT_NE(message.find("outside every mapped drive"), std::string::npos) << message;
}

TEST_F(DriveMapTest, RootsGivenThroughLinksAreResolved) {
  fs::create_directory_symlink(c_, scratch_.path() / "link-to-c");
  const DriveMap linked({{'F', scratch_.path() / "link-to-c"}});
  // The root was stored as the real folder, so the real path matches directly; the linked spelling
  // on the next line matches only once it is resolved.
  EXPECT_EQ(linked.drivePath(c_ / "Data"), "F:\\Data");
  EXPECT_EQ(linked.drivePath(scratch_.path() / "link-to-c/Data"), "F:\\Data");
  EXPECT_EQ(linked.hostPath("f:\\data\\appres.db"), fs::canonical(c_ / "Data/APPRES.DB"));
}

// Network paths lead into the network folder as server and share, and back.
TEST_F(DriveMapTest, NetworkPathsLeadToTheirShareAndBack) {
  const fs::path network = scratch_.folder("unc");
  scratch_.file("unc/srv/dorven/Data/APPRES.DB");
  const DriveMap mapped({{'C', c_}}, network);
  EXPECT_EQ(mapped.hostPath("\\\\srv\\dorven\\data\\appres.db"), network / "srv/dorven/Data/APPRES.DB");
  // "new" does not exist, yet "new/.." cancels out, and the trailing slash adds no name.
  EXPECT_EQ(mapped.hostPath("//srv/dorven/new/../Data/"), network / "srv/dorven/Data");
  EXPECT_EQ(mapped.hostPath("\\\\srv\\dorven"), network / "srv/dorven");
  struct Case {
    fs::path host;
    const char* shown;
  };
  const Case cases[] = {
      {network / "srv/dorven/Data/APPRES.DB", "\\\\srv\\dorven\\Data\\APPRES.DB"},
      {network / "srv/dorven/Data/", "\\\\srv\\dorven\\Data"},
      {network / "srv/dorven", "\\\\srv\\dorven"},
      {c_ / "Data", "C:\\Data"},
  };
  for (const Case& c : cases) EXPECT_EQ(mapped.drivePath(c.host), c.shown) << c.host;
  // With a server but no share this is no network path, and C:'s root does not hold it either.
  EXPECT_NE(errorOf([&] { mapped.drivePath(network / "srv"); }).find("outside every mapped drive"), std::string::npos);
}

TEST_F(DriveMapTest, NetworkPathsLeadNowhereWithoutANetworkFolder) {
  const std::string message = errorOf([&] { map_.hostPath("\\\\srv\\dorven\\Data"); });
  // The message must show the whole network path as well as the reason.
  EXPECT_NE(message.find("\\\\srv\\dorven\\Data"), std::string::npos) << message;
  EXPECT_NE(message.find("network paths lead to no host folder"), std::string::npos) << message;
}

TEST(DriveMapLettersTest, RefusesBadOrRepeatedLetters) {
  EXPECT_THROW(DriveMap({{'1', "/"}}), FileError);
  // The two letters differ only in case, so they are the same drive.
  EXPECT_THROW(DriveMap({{'c', "/a"}, {'C', "/b"}}), FileError);
}

TEST(DriveMapLettersTest, ListsTheMappedLettersInOrder) {
  // Letters given as z, C, d come back in upper case and sorted, whatever their order.
  EXPECT_EQ(DriveMap({{'z', "/"}, {'C', "/a"}, {'d', "/b"}}).letters(), (std::vector<char>{'C', 'D', 'Z'}));
  // A map without drives is valid and simply lists nothing.
  EXPECT_TRUE(DriveMap({}).letters().empty());
}

}  // namespace
}  // namespace dorven::platform
