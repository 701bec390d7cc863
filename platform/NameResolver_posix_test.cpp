/*
 * Runs resolveNames on a scratch folder with mixed-case names, where a case-sensitive file system
 * can hold two entries that differ only in case. The constructor lays down the common files,
 * single tests add twins, and results are compared as host paths below the scratch root.
 */
#include "platform/NameResolver.h"

#include <gtest/gtest.h>

#include "platform/FileError.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

class NameResolverTest : public ::testing::Test {
 protected:
  NameResolverTest() {
    scratch_.file("Data/APPRES.DB");
    scratch_.file("Data/Sub Folder/ArcRes01.db");
    scratch_.file("Data/caf\xc3\xa9.db");
  }
  // The scratch folder stands as the root whatever drive letter the path has.
  std::filesystem::path resolve(const char* drivePath) const {
    return resolveNames(scratch_.path(), DrivePath::parse(drivePath));
  }
  testing::ScratchFolder scratch_;
};

TEST_F(NameResolverTest, FindsEntriesWithoutRegardToCaseAtEveryLevel) {
  struct Case {
    const char* drivePath;
    const char* host;  // below the root
  };
  const Case cases[] = {
      {"C:\\Data\\APPRES.DB", "Data/APPRES.DB"},
      {"c:\\data\\appres.db", "Data/APPRES.DB"},
      {"C:\\DATA\\Appres.DB", "Data/APPRES.DB"},
      {"C:\\dAtA\\SUB FOLDER\\arcres01.DB", "Data/Sub Folder/ArcRes01.db"},
      {"C:\\data\\sub folder", "Data/Sub Folder"},
      // A name that does not exist keeps the case it was given...
      {"C:\\data\\New.DB", "Data/New.DB"},
      // ...and so does everything below a folder that does not exist.
      {"C:\\DATA\\NewFolder\\appres.db", "Data/NewFolder/appres.db"},
      // Below a file there is nothing to find.
      {"C:\\data\\appres.db\\x", "Data/APPRES.DB/x"},
      // Letters beyond ASCII are not folded.
      {"C:\\DATA\\CAF\xc3\xa9.DB", "Data/caf\xc3\xa9.db"},
      {"C:\\DATA\\CAF\xc3\x89.DB", "Data/CAF\xc3\x89.DB"},
      {"C:\\", ""},
  };
  for (const Case& c : cases) {
    // Appending an empty name would add a trailing separator and make the paths unequal, so the
    // root is compared as it is.
    const std::filesystem::path expected = *c.host ? scratch_.path() / c.host : scratch_.path();
    EXPECT_EQ(resolve(c.drivePath), expected) << c.drivePath;
  }
}

TEST_F(NameResolverTest, NameMatchingTwoEntriesIsAnErrorNamingBoth) {
  scratch_.file("Data/Twin.db");
  scratch_.file("Data/TWIN.DB");
  scratch_.folder("Data/dir");
  scratch_.folder("Data/DIR");
  // "Twin.db" is spelt exactly like one entry and still fails: an exact match gets no preference.
  // The third path fails at the folder, before "anything.db" is looked for.
  for (const char* drivePath : {"C:\\data\\twin.db", "C:\\data\\Twin.db", "C:\\DATA\\Dir\\anything.db"}) {
    SCOPED_TRACE(drivePath);
    try {
      resolve(drivePath);
      FAIL() << "resolved a twin name";
    } catch (const FileError& error) {
      const std::string message = error.what();
      // Each name is searched for separately because the order in which a folder lists its entries
      // is not fixed.
      const bool namesFiles = message.find("\"Twin.db\"") != std::string::npos &&
                              message.find("\"TWIN.DB\"") != std::string::npos;
      const bool namesFolders =
          message.find("\"dir\"") != std::string::npos && message.find("\"DIR\"") != std::string::npos;
      EXPECT_TRUE(namesFiles || namesFolders) << message;
      // The error carries the drive path the caller asked for, not the host path.
      EXPECT_EQ(error.path(), DrivePath::parse(drivePath).text());
    }
  }
}

// Twins matter only to a name that matches them; others in the same folder still resolve.
TEST_F(NameResolverTest, NameDifferingFromATwinOnlyBelowIsStillFound) {
  scratch_.file("Data/Twin.db");
  scratch_.file("Data/TWIN.DB");
  EXPECT_EQ(resolve("C:\\data\\appres.db"), scratch_.path() / "Data/APPRES.DB");
}

}  // namespace
}  // namespace dorven::platform
