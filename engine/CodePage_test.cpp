#include "engine/CodePage.h"

#include <gtest/gtest.h>

#include "engine/Errors.h"

namespace dorven::engine {
namespace {

TEST(CodePageTest, ConvertsLettersBetweenCodePages) {
  struct Case { int from; int to; std::string in; std::string out; };
  const Case cases[] = {
      {437, 1252, "\x81\x84\x94\xE1", "\xFC\xE4\xF6\xDF"},      // üäöß
      {850, 1252, "\x9A\xD3\xA5", "\xDC\xCB\xD1"},              // ÜËÑ
      {1252, 850, "\xDC\xCB\xD1", "\x9A\xD3\xA5"},
      {866, 1251, "\x80\xAF\xE0\xF1", "\xC0\xEF\xF0\xB8"},      // Апрё
      {852, 1250, "\x9F\xA7", "\xE8\x9E"},                      // čž
      {1252, 1252, "\x81\x8D\xFF", "\x81\x8D\xFF"},             // same code page: bytes unchanged
      {437, 1252, "plain ASCII, 123", "plain ASCII, 123"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePageConverter(c.from, c.to).convert(c.in), c.out) << c.from << "->" << c.to << " " << c.in;
}

TEST(CodePageTest, RefusesCharactersTheTargetCannotHold) {
  EXPECT_THROW(CodePageConverter(866, 1252).convert("\x80"), TextConversionError);  // Cyrillic А
  EXPECT_THROW(CodePageConverter(437, 1252).convert("\xB0"), TextConversionError);  // box drawing
  EXPECT_THROW(CodePageConverter(1252, 437).convert("\x80"), TextConversionError);  // euro sign
  EXPECT_THROW(CodePageConverter(999, 1252), TextConversionError);
}

// The message names the character as the source has it and the code page
// that lacks it; a control character, invisible in quotes, by its code point.
TEST(CodePageTest, TheRefusalNamesTheCharacterAndTheCodePage) {
  struct Case { int from; int to; std::string in; std::string message; };
  const Case cases[] = {
      {437, 1252, "ab\xB0", "the character \"\u2591\" has no equivalent in code page 1252"},
      {1252, 850, "\x80", "the character \"\u20AC\" has no equivalent in code page 850"},
      {866, 1252, "\x80", "the character \"\u0410\" has no equivalent in code page 1252"},
      {1252, 437, "\x81", "the character U+0081 has no equivalent in code page 437"},
  };
  for (const Case& c : cases) {
    try {
      CodePageConverter(c.from, c.to).convert(c.in);
      ADD_FAILURE() << c.from << "->" << c.to << ": no error";
    } catch (const TextConversionError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace dorven::engine
