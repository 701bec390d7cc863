#include "platform/DrivePath.h"

#include <gtest/gtest.h>

#include "platform/FileError.h"

namespace dorven::platform {
namespace {

struct ParseCase {
  const char* text;
  char drive;
  std::vector<std::string> components;
  const char* normalText;
};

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

TEST(DrivePathTest, RefusesTextsThatAreNoDrivePaths) {
  for (const char* text : {"", "C", "C:foo", "1:\\a", "\\\\server\\share\\a", "relative\\path", "/etc/passwd"}) {
    SCOPED_TRACE(text);
    try {
      DrivePath::parse(text);
      FAIL() << "accepted";
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), text);
      EXPECT_NE(std::string(error.what()).find("not a drive path"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dorven::platform
