/*
 * Turns field and control bytes into values and back where the work is too long for the inline
 * codecs, and throws on their behalf when they refuse a value. The functions share no state and
 * work directly on the caller's bytes, so the caller must provide the full field width. Encoders
 * clear the field before filling it, and later steps rely on those zeros. The calendar functions
 * are pure arithmetic and invert each other for valid dates.
 */
#include "engine/Codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/Errors.h"

namespace dorven::engine::codec {

void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {

// A size of 0 counts as all zero, so a field of no width decodes as null.
bool allZero(const std::uint8_t* p, int size) {
  for (int i = 0; i < size; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

namespace {
constexpr int kBcdDigits = 32;

int bcdNibble(const std::uint8_t* p, int digit) {
  // Byte 0 holds sign and decimals, so digit 0 is the high nibble of byte 1 and digit 31 the low
  // nibble of byte 16.
  std::uint8_t b = p[1 + digit / 2];
  return digit % 2 == 0 ? b >> 4 : b & 0x0F;
}
}  // namespace

std::optional<std::string> decodeBcd(const std::uint8_t* p, int decimals) {
  // Null is told by the two top bits alone, because a null field may still carry its decimals in
  // the low bits, as in 0x06.
  if ((p[0] & 0xC0) == 0) return std::nullopt;
  bool negative = (p[0] & 0x80) == 0;
  char digits[kBcdDigits];
  for (int i = 0; i < kBcdDigits; ++i) {
    int n = bcdNibble(p, i);
    // Negative digits are stored complemented, so that a larger magnitude gives smaller bytes: 4
    // is stored as 0xB.
    if (negative) n ^= 0x0F;
    // A nibble above 9 shows as '?' instead of failing the read; encodeBcd refuses such a text.
    digits[i] = n <= 9 ? static_cast<char>('0' + n) : '?';
  }
  const int integerDigits = kBcdDigits - decimals;
  // The scan stops before the last integer digit, so that zero keeps one: "0.00", not ".00".
  int firstSignificant = 0;
  while (firstSignificant < integerDigits - 1 && digits[firstSignificant] == '0') ++firstSignificant;
  std::string text;
  text.reserve(kBcdDigits + 2);
  if (negative) text += '-';
  text.append(digits + firstSignificant, digits + integerDigits);
  if (integerDigits == 0) text += '0';
  if (decimals > 0) {
    text += '.';
    text.append(digits + integerDigits, digits + kBcdDigits);
  }
  return text;
}

void refuseNullPattern(std::int64_t value) {
  // encodeLong refuses just the 32-bit minimum, so the 16-bit minimum can only have come from
  // encodeShort.
  throw ValueError((value == std::numeric_limits<std::int16_t>::min() ? "short value " : "integer value ") +
                   std::to_string(value) + " cannot be stored (it is the null pattern)");
}

void refuseText(std::string_view text, int size) {
  if (text.size() > static_cast<std::size_t>(size))
    throw ValueError("text of " + std::to_string(text.size()) + " characters does not fit a field of " +
                     std::to_string(size));
  // encodeAlpha calls here for two reasons, so a text that fits must hold a NUL.
  throw ValueError("text holds a NUL character");
}

void encodeBcd(std::uint8_t* p, int decimals, std::optional<std::string_view> text) {
  std::memset(p, 0, 17);
  if (!text) {
    p[0] = static_cast<std::uint8_t>(decimals);
    return;
  }
  std::string_view t = *text;
  auto invalid = [&] { return ValueError("\"" + std::string(*text) + "\" is not a BCD value with " +
                                         std::to_string(decimals) + " decimals"); };
  bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  std::string_view integerPart = t.substr(0, t.find('.'));
  std::string_view fraction = integerPart.size() < t.size() ? t.substr(integerPart.size() + 1) : "";
  if (integerPart.empty()) throw invalid();
  // A part made up of zeros gives npos, which min turns into its full length. Leading zeros
  // therefore never count against the room for digits.
  integerPart.remove_prefix(std::min(integerPart.find_first_not_of('0'), integerPart.size()));
  if (fraction.size() > static_cast<std::size_t>(decimals) ||
      integerPart.size() > static_cast<std::size_t>(kBcdDigits - decimals))
    throw invalid();
  std::string digits(kBcdDigits, '0');
  // Integer digits end at the decimal point and fraction digits start there, leaving zeros on both
  // outer sides. With 2 decimals, "-7.5" puts 7 at index 29 and 5 at index 30, and reads back as
  // "-7.50".
  digits.replace(kBcdDigits - decimals - integerPart.size(), integerPart.size(), integerPart);
  digits.replace(kBcdDigits - decimals, fraction.size(), fraction);
  for (int i = 0; i < kBcdDigits; ++i) {
    // This also catches a second '.', since only the first one splits the text.
    if (digits[i] < '0' || digits[i] > '9') throw invalid();
    int n = digits[i] - '0';
    if (negative) n ^= 0x0F;
    p[1 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? n << 4 : n);
  }
  // Written last: a text refused in the loop leaves this byte zero, which reads as null.
  p[0] = static_cast<std::uint8_t>((negative ? 0x40 : 0xC0) | decimals);
}

std::optional<std::string> decodeBytes(const std::uint8_t* p, int size) {
  if (allZero(p, size)) return std::nullopt;
  // Trailing zeros are kept, so a value shorter than the field comes back padded to its size.
  return std::string(reinterpret_cast<const char*>(p), size);
}

void encodeBytes(std::uint8_t* p, int size, std::optional<std::string_view> bytes) {
  std::memset(p, 0, size);
  if (!bytes) return;
  if (bytes->size() > static_cast<std::size_t>(size))
    throw ValueError(std::to_string(bytes->size()) + " bytes do not fit a field of " + std::to_string(size));
  std::memcpy(p, bytes->data(), bytes->size());
}

BlobDescriptor decodeBlobDescriptor(const std::uint8_t* p) {
  return BlobDescriptor{getU32(p), getU32(p + 4), getU16(p + 8)};
}

void encodeBlobDescriptor(std::uint8_t* p, const BlobDescriptor& d) {
  putU32(p, d.offsetAndIndex);
  putU32(p + 4, d.length);
  putU16(p + 8, d.modNumber);
}

// Howard Hinnant's days-from-civil algorithm, shifted so that day 1 is 0001-01-01.
namespace {
constexpr std::int64_t kDayNumberOfUnixEpoch = 719'163;

// Plain division rounds toward zero, which would put days before the first era into the wrong one:
// floorDiv(-1, 400) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

CivilDate civilFromDayNumber(std::int64_t dayNumber) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of its year. An era is 400
  // years, or 146097 days.
  std::int64_t z = dayNumber - kDayNumberOfUnixEpoch + 719'468;
  std::int64_t era = floorDiv(z, 146'097);
  std::int64_t doe = z - era * 146'097;
  // Takes out the leap days before dividing. On the last day of an era, doe 146096, the final term
  // makes it 145999 / 365 = 399 instead of 400.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year.
  int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  return CivilDate{year, month, day};
}

std::int64_t dayNumberFromCivil(const CivilDate& date) {
  std::int64_t y = date.year - (date.month <= 2);
  std::int64_t era = floorDiv(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = date.month > 2 ? date.month - 3 : date.month + 9;
  // The day is added without a range check, so 32 January gives the number of 1 February.
  std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468 + kDayNumberOfUnixEpoch;
}

}  // namespace dorven::engine::codec
