/*
 * Holds the codecs to literal byte patterns and checks that values survive encoding followed by
 * decoding. Tables of cases run through both directions, and the refusals are checked by the
 * ValueError they throw. Buffers are sized by each test to the field width, as the codecs take
 * bare pointers. Some start with filler bytes, so that a byte the encoder fails to write shows up.
 */
#include "engine/Codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Errors.h"

namespace dorven::engine::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte patterns taken from real tables.
TEST(CodecTest, IntegersMatchStoredBytes) {
  // One value feeds both widths, so each must fit a short.
  struct Case { std::int32_t value; Bytes shortBytes; Bytes longBytes; };
  const Case cases[] = {
      {40, {0x80, 0x28}, {0x80, 0x00, 0x00, 0x28}},
      {-40, {0x7F, 0xD8}, {0x7F, 0xFF, 0xFF, 0xD8}},
      {0, {0x80, 0x00}, {0x80, 0x00, 0x00, 0x00}},
      {1, {0x80, 0x01}, {0x80, 0x00, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    Bytes s(2), l(4);
    encodeShort(s.data(), static_cast<std::int16_t>(c.value));
    encodeLong(l.data(), c.value);
    EXPECT_EQ(s, c.shortBytes) << c.value;
    EXPECT_EQ(l, c.longBytes) << c.value;
    // Decoding starts from the literal bytes, not from the encoder's output, so matching mistakes
    // in the two directions cannot cancel out.
    EXPECT_EQ(decodeShort(c.shortBytes.data()), c.value);
    EXPECT_EQ(decodeLong(c.longBytes.data()), c.value);
  }
}

TEST(CodecTest, IntegersRoundTripAtTheExtremes) {
  // The lowest values here are one above each type's minimum, which is the null pattern and is
  // refused. 719163 and -366 are day numbers, as a date field would store them.
  for (std::int32_t v : {1, -1, 32767, -32767, 2147483647, -2147483647, 719163, -366}) {
    Bytes l(4);
    encodeLong(l.data(), v);
    EXPECT_EQ(decodeLong(l.data()), v);
    // Wider values would be cut by the cast, so they are tried as longs only.
    if (v >= -32767 && v <= 32767) {
      Bytes s(2);
      encodeShort(s.data(), static_cast<std::int16_t>(v));
      EXPECT_EQ(decodeShort(s.data()), v);
    }
  }
}

TEST(CodecTest, MostNegativeIntegersCollideWithNullAndAreRefused) {
  Bytes b(4);
  EXPECT_THROW(encodeShort(b.data(), std::numeric_limits<std::int16_t>::min()), ValueError);
  EXPECT_THROW(encodeLong(b.data(), std::numeric_limits<std::int32_t>::min()), ValueError);
}

// A positive value has its sign bit set and a negative one has all bits inverted: 40.0 is
// 0x4044... and is stored as C0 44, while -40.0 is 0xC044... and is stored as 3F BB.
TEST(CodecTest, DoublesMatchStoredBytes) {
  struct Case { double value; Bytes bytes; };
  const Case cases[] = {
      {40.0, {0xC0, 0x44, 0, 0, 0, 0, 0, 0}},
      {-40.0, {0x3F, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0.0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1.34, {0xBF, 0xF5, 0x70, 0xA3, 0xD7, 0x0A, 0x3D, 0x71}},
      {-1.0, {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {63190926671000.0, {0xC2, 0xCC, 0xBC, 0x64, 0x5E, 0x5E, 0x4C, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes b(8);
    encodeDouble(b.data(), c.value);
    EXPECT_EQ(b, c.bytes) << c.value;
    EXPECT_EQ(decodeDouble(c.bytes.data()), c.value);
  }
}

TEST(CodecTest, DoublesRoundTripAtTheExtremesAndSortAsBytes) {
  // Must stay in ascending order, since each encoding is compared with the one before it.
  const double values[] = {-std::numeric_limits<double>::max(), -1e300, -1.0, -std::numeric_limits<double>::min(),
                           0.0, std::numeric_limits<double>::denorm_min(), 0.1, 1e300,
                           std::numeric_limits<double>::max()};
  // An empty vector sorts before any other, so the first comparison holds.
  Bytes previous;
  for (double v : values) {
    Bytes b(8);
    encodeDouble(b.data(), v);
    EXPECT_EQ(decodeDouble(b.data()), v);
    EXPECT_LT(previous, b) << "byte order must follow numeric order at " << v;
    previous = b;
  }
}

TEST(CodecTest, AllZeroBytesAreNullForEveryNumericKind) {
  // Long enough for the widest field; each decoder reads just its own bytes.
  Bytes zero(17, 0);
  EXPECT_FALSE(decodeShort(zero.data()));
  EXPECT_FALSE(decodeLong(zero.data()));
  EXPECT_FALSE(decodeDouble(zero.data()));
  EXPECT_FALSE(decodeLogical(zero.data()));
  EXPECT_FALSE(decodeAlpha(zero.data(), 5));
  EXPECT_FALSE(decodeBytes(zero.data(), 5));
  // The filler shows that encoding null writes zeros and does not merely leave the field alone.
  Bytes written(17, 0xAA);
  encodeDouble(written.data(), std::nullopt);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Bytes(8, 0));
}

TEST(CodecTest, LogicalBytes) {
  std::uint8_t b = 0;
  encodeLogical(&b, true);
  EXPECT_EQ(b, 0x81);
  encodeLogical(&b, false);
  EXPECT_EQ(b, 0x80);
  // A null would not compare equal to false, so this tells the two apart.
  EXPECT_EQ(decodeLogical(&b), false);
  encodeLogical(&b, std::nullopt);
  EXPECT_EQ(b, 0);
}

TEST(CodecTest, BcdMatchesStoredBytesAndRoundTrips) {
  struct Case { int decimals; std::string text; Bytes bytes; };
  // Builds a field from its first byte and its last digits; `fill` stands for the leading digits.
  // That is 0x00 for leading zeros, or 0xFF when they are complemented in a negative value.
  auto bcd = [](std::uint8_t first, std::uint8_t fill, Bytes tail) {
    Bytes b(17, fill);
    b[0] = first;
    std::copy(tail.begin(), tail.end(), b.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return b;
  };
  // The first byte joins the sign bits and the decimals: 0xC0 | 6 is 0xC6, 0x40 | 6 is 0x46, and
  // 0xC0 | 32 is 0xE0. In "-1.23" the digits 01 23 are complemented to FE DC.
  const Case cases[] = {
      {6, "40.000000", bcd(0xC6, 0x00, {0x40, 0x00, 0x00, 0x00})},
      {6, "-40.000000", bcd(0x46, 0xFF, {0xBF, 0xFF, 0xFF, 0xFF})},
      {6, "13.123457", bcd(0xC6, 0x00, {0x13, 0x12, 0x34, 0x57})},
      {2, "1.23", bcd(0xC2, 0x00, {0x01, 0x23})},
      {2, "-1.23", bcd(0x42, 0xFF, {0xFE, 0xDC})},
      {6, "0.000000", bcd(0xC6, 0x00, {})},
      {0, "12345678901234567890123456789012", bcd(0xC0, 0x00, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56,
                                                                0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12})},
      {32, "0.99999999999999999999999999999999", bcd(0xE0, 0x99, {})},
  };
  for (const Case& c : cases) {
    Bytes b(17);
    encodeBcd(b.data(), c.decimals, c.text);
    EXPECT_EQ(b, c.bytes) << c.text;
    EXPECT_EQ(decodeBcd(c.bytes.data(), c.decimals), c.text);
  }
}

TEST(CodecTest, BcdNullAndRefusedTexts) {
  Bytes b(17);
  encodeBcd(b.data(), 6, std::nullopt);
  // Null keeps the number of decimals, so the first byte is not zero here.
  EXPECT_EQ(b[0], 0x06);
  EXPECT_FALSE(decodeBcd(b.data(), 6));
  encodeBcd(b.data(), 2, "-7.5");
  EXPECT_EQ(decodeBcd(b.data(), 2), "-7.50");
  // In turn: no digit, too many decimals, a character that is no digit, a sign alone, and 33
  // integer digits where 30 fit.
  for (const char* bad : {"", "1.234", "1x", "-", "123456789012345678901234567890123"})
    EXPECT_THROW(encodeBcd(b.data(), 2, std::string_view(bad)), ValueError) << bad;
}

TEST(CodecTest, AlphaStopsAtTheFirstZeroAndRefusesWhatDoesNotFit) {
  // Filler that the zero padding must replace.
  Bytes b(5, 0xEE);
  encodeAlpha(b.data(), 5, "abc");
  EXPECT_EQ(b, (Bytes{'a', 'b', 'c', 0, 0}));
  EXPECT_EQ(decodeAlpha(b.data(), 5), "abc");
  // A text that fills the field has no zero after it, so the decoder must stop at the field's
  // size.
  encodeAlpha(b.data(), 5, "abcde");
  EXPECT_EQ(decodeAlpha(b.data(), 5), "abcde");
  EXPECT_THROW(encodeAlpha(b.data(), 5, "abcdef"), ValueError);
  // The length is given because a plain literal would end at the NUL and pass as "a".
  EXPECT_THROW(encodeAlpha(b.data(), 5, std::string_view("a\0b", 3)), ValueError);
  encodeAlpha(b.data(), 5, "");
  EXPECT_FALSE(decodeAlpha(b.data(), 5));
}

TEST(CodecTest, BlobDescriptorIsLittleEndian) {
  Bytes b(10);
  // The index takes the low byte of the combined word, so it is stored first: 0x103F becomes 3F 10
  // 00 00.
  encodeBlobDescriptor(b.data(), BlobDescriptor{0x1000 | 0x3F, 40, 1});
  EXPECT_EQ(b, (Bytes{0x3F, 0x10, 0, 0, 40, 0, 0, 0, 1, 0}));
  BlobDescriptor d = decodeBlobDescriptor(b.data());
  EXPECT_EQ(d.offsetAndIndex, 0x103Fu);
  EXPECT_EQ(d.length, 40u);
  EXPECT_EQ(d.modNumber, 1);
  EXPECT_TRUE(decodeBlobDescriptor(Bytes(10, 0).data()).isNull());
}

TEST(CodecTest, DayNumbersFollowTheProlepticCalendar) {
  struct Case { std::int64_t day; CivilDate date; };
  // Day 0 and the negative days cover the rounding below the first era. Year 0 is a leap year, so
  // it runs from day -365 to day 0.
  const Case cases[] = {
      {1, {1, 1, 1}},        {719163, {1970, 1, 1}}, {730006, {1999, 9, 9}}, {736695, {2018, 1, 1}},
      {737456, {2020, 2, 1}}, {728783, {1996, 5, 4}}, {36160, {100, 1, 1}},  {693594, {1899, 12, 30}},
      {0, {0, 12, 31}},       {-365, {0, 1, 1}},      {-366, {-1, 12, 31}},   {730179, {2000, 2, 29}},
  };
  for (const Case& c : cases) {
    CivilDate d = civilFromDayNumber(c.day);
    EXPECT_EQ(d.year, c.date.year) << c.day;
    EXPECT_EQ(d.month, c.date.month) << c.day;
    EXPECT_EQ(d.day, c.date.day) << c.day;
    EXPECT_EQ(dayNumberFromCivil(c.date), c.day);
  }
}

}  // namespace
}  // namespace dorven::engine::codec
