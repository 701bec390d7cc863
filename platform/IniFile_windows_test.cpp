// Settings files on Windows are spelt in the system's ANSI code page, as the
// application writes them; the program reads and writes UTF-8. Wine's code
// page here is 1252, in which 0xE9 is "é".

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/DriveMap.h"
#include "platform/IniFile.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

class IniFileWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::GetACP() != 1252) GTEST_SKIP() << "the system's code page is " << ::GetACP() << ", not 1252";
  }
  std::string bytes() const { return testing::contentOf(path_); }

  testing::ScratchFolder scratch_;
  std::filesystem::path path_ = scratch_.path() / "DORVENL.INI";
};

TEST_F(IniFileWindowsTest, AnAnsiLetterReadsAsUtf8AndIsWrittenBackAsItsByte) {
  scratch_.file("DORVENL.INI", "[Path]\r\nDatabases=D:\\Caf\xE9\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.readString("Path", "Databases", ""), "D:\\Caf\xC3\xA9");
  ini.writeString("Archiving", "Archived up to", "d\xC3\xA9j\xC3\xA0");
  EXPECT_EQ(bytes(), "[Path]\r\nDatabases=D:\\Caf\xE9\r\n[Archiving]\r\nArchived up to=d\xE9j\xE0\r\n");
  ini.writeString("Path", "Databases", ini.readString("Path", "Databases", ""));
  EXPECT_EQ(bytes(), "[Path]\r\nDatabases=D:\\Caf\xE9\r\n[Archiving]\r\nArchived up to=d\xE9j\xE0\r\n");
}

// A letter the code page lacks ("Ω") would be written as another: refused,
// and the file keeps its bytes.
TEST_F(IniFileWindowsTest, ALetterTheCodePageLacksIsNotWritten) {
  scratch_.file("DORVENL.INI", "[Path]\r\nDatabases=D:\\Caf\xE9\r\n");
  IniFile ini(path_);
  try {
    ini.writeString("Path", "Databases", "D:\\\xCE\xA9");
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_NE(error.reason().find("the system's code page lacks"), std::string::npos) << error.what();
  }
  EXPECT_EQ(bytes(), "[Path]\r\nDatabases=D:\\Caf\xE9\r\n");
}

// The installed application's settings are where it keeps them: drive C's
// own root on Windows.
TEST(InstalledSettingsTest, DriveCIsTheSystemsDriveC) {
  EXPECT_EQ(hostDriveMap().hostPath("C:\\DORVENHA\\DORVENL.INI").string(), "C:\\DORVENHA\\DORVENL.INI");
}

}  // namespace
}  // namespace dorven::platform
