#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace dorven::platform {
namespace {

// The folds replaced calls of std::tolower and std::toupper made under the
// "C" locale, the one a process starts in: every byte must fold as there.
TEST(AsciiCaseTest, EveryByteFoldsAsTheCLocaleFoldsIt) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_EQ(static_cast<unsigned char>(lowerAscii(c)), std::tolower(byte)) << byte;
    EXPECT_EQ(static_cast<unsigned char>(upperAscii(c)), std::toupper(byte)) << byte;
    EXPECT_EQ(isUpperAscii(c), std::isupper(byte) != 0) << byte;
  }
}

TEST(AsciiCaseTest, TextFoldsOnlyItsAsciiLetters) {
  const std::string latin1 = "Stra\xDF" "e \xC4\xE4 Z";
  EXPECT_EQ(lowerAscii(latin1), "stra\xDF" "e \xC4\xE4 z");
  EXPECT_EQ(upperAscii(latin1), "STRA\xDF" "E \xC4\xE4 Z");
}

struct SameCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(AsciiCaseTest, ComparesIgnoringOnlyTheCaseOfAsciiLetters) {
  const SameCase cases[] = {
      {"APPRES.DB", "appres.db", true},
      {"Path=", "path=", true},
      {"", "", true},
      {"appres", "appres.db", false},
      {"\xC4", "\xE4", false},  // Latin-1 letters outside ASCII keep their case
      {"@", "`", false},        // the bytes beside the letters do not fold
      {"[", "{", false},
  };
  for (const SameCase& c : cases) EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace dorven::platform
