// A POSIX host has no code page for settings files: whatever bytes a value
// holds, a Windows letter among them, are written and read back unchanged.

#include <gtest/gtest.h>

#include <string>

#include "platform/IniFile.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

TEST(IniFilePosixTest, ValuesAreKeptByteForByte) {
  const testing::ScratchFolder scratch;
  const std::string value = "C:\\Daten\\M\xFC\x6Cler\xA3\x80";
  IniFile ini(scratch.path() / "DORVENP.INI");
  ini.writeString("Path", "Databases", value);
  EXPECT_EQ(ini.readString("Path", "Databases", ""), value);
  EXPECT_EQ(testing::contentOf(scratch.path() / "DORVENP.INI"), "[Path]\r\nDatabases=" + value + "\r\n");
}

}  // namespace
}  // namespace dorven::platform
