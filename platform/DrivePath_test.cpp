/*
 * Checks DrivePath with tables of texts. Accepted texts are parsed, their parts compared, and the
 * path written back with text() to check the normal form. Refused texts must throw a FileError
 * that carries the text unchanged. SCOPED_TRACE names the row in a failure, so one loop can serve
 * a whole table.
 */
#include "platform/DrivePath.h"

#include <gtest/gtest.h>

#include "platform/FileError.h"

namespace dorven::platform {
namespace {

struct ParseCase {
  const char* text;
  char drive;
  std::vector<std::string> components;
  // What text() must give; it differs from the input where the drive's case, separators or dot
  // segments were normalised.
  const char* normalText;
};

// In "C:\a\.\b\..\c" the parser keeps a, drops ".", adds b, removes it at ".." and adds c, which
// leaves a and c.
TEST(DrivePathTest, ParsesAndNormalisesWindowsPaths) {
  const ParseCase cases[] = {
      {"C:\\DORVENHA\\DORVENL.INI", 'C', {"DORVENHA", "DORVENL.INI"}, "C:\\DORVENHA\\DORVENL.INI"},
      {"c:\\dorvenha", 'C', {"dorvenha"}, "C:\\dorvenha"},
      {"d:\\data\\", 'D', {"data"}, "D:\\data"},
      {"C:/Program Files/Dorvenhall/", 'C', {"Program Files", "Dorvenhall"}, "C:\\Program Files\\Dorvenhall"},
      {"C:\\", 'C', {}, "C:\\"},
      {"C:", 'C', {}, "C:\\"},
      {"C:\\a\\\\b", 'C', {"a", "b"}, "C:\\a\\b"},
      {"C:\\a\\.\\b\\..\\c", 'C', {"a", "c"}, "C:\\a\\c"},
      {"C:\\..\\..\\a", 'C', {"a"}, "C:\\a"},
      {"z:\\a b\\c.d.e", 'Z', {"a b", "c.d.e"}, "Z:\\a b\\c.d.e"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DrivePath path = DrivePath::parse(c.text);
    EXPECT_EQ(path.drive, c.drive);
    EXPECT_EQ(path.components, c.components);
    EXPECT_EQ(path.text(), c.normalText);
  }
}

struct NetworkCase {
  const char* text;
  const char* server;
  const char* share;
  std::vector<std::string> components;
  const char* normalText;
};

// Server and share keep their case, and a ".." right after the share has nothing to remove.
TEST(DrivePathTest, ParsesAndNormalisesNetworkPaths) {
  const NetworkCase cases[] = {
      {"\\\\server\\share\\DATA", "server", "share", {"DATA"}, "\\\\server\\share\\DATA"},
      {"\\\\Server\\Share\\", "Server", "Share", {}, "\\\\Server\\Share"},
      {"\\\\srv\\d", "srv", "d", {}, "\\\\srv\\d"},
      {"//srv/dorven data/old/", "srv", "dorven data", {"old"}, "\\\\srv\\dorven data\\old"},
      {"\\\\srv\\share\\..\\..\\a\\.\\b", "srv", "share", {"a", "b"}, "\\\\srv\\share\\a\\b"},
      {"\\\\10.0.0.5\\d$\\DORVENHA", "10.0.0.5", "d$", {"DORVENHA"}, "\\\\10.0.0.5\\d$\\DORVENHA"},
  };
  for (const NetworkCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DrivePath path = DrivePath::parse(c.text);
    EXPECT_TRUE(path.isNetwork());
    EXPECT_EQ(path.server, c.server);
    EXPECT_EQ(path.share, c.share);
    EXPECT_EQ(path.components, c.components);
    EXPECT_EQ(path.text(), c.normalText);
  }
  EXPECT_FALSE(DrivePath::parse("C:\\a").isNetwork());
}

// "C:foo" lacks the separator after the colon, "\\server\" has an empty share, and "\\?\C:\a" is
// caught by its server name "?", since "C:" would do as a share.
TEST(DrivePathTest, RefusesTextsThatAreNoDrivePaths) {
  for (const char* text : {"", "C", "C:foo", "1:\\a", "relative\\path", "/etc/passwd", "\\\\", "\\\\server",
                           "\\\\server\\", "\\\\\\server\\share", "\\\\?\\C:\\a", "\\\\.\\pipe\\x",
                           "\\\\server\\..\\a"}) {
    SCOPED_TRACE(text);
    try {
      DrivePath::parse(text);
      // FAIL returns from the test, so the texts after an accepted one are not tried.
      FAIL() << "accepted";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), text);
      EXPECT_NE(std::string(error.what()).find("not a drive path"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dorven::platform
