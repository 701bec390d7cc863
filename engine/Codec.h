#pragma once
// Byte codecs of the table files, both ways, in one place.
// Control fields (headers, block headers, blob descriptors, .MB) are little-endian.
// Field values use the record encoding: big-endian with the sign bit inverted, so
// that a plain byte comparison sorts them; an all-zero field is null. Decoders
// return nothing for null; encoders write the null pattern for nothing and throw
// ValueError for a value the encoding cannot hold.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace dorven::engine::codec {

// Inline, with the record decoders below: a table scan calls them per field.
inline std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void putU16(std::uint8_t* p, std::uint16_t v);
void putU32(std::uint8_t* p, std::uint32_t v);

// Short (2 bytes). The most negative value shares the null pattern and is refused.
inline std::optional<std::int16_t> decodeShort(const std::uint8_t* p) {
  if ((p[0] | p[1]) == 0) return std::nullopt;
  return static_cast<std::int16_t>(((p[0] << 8) | p[1]) ^ 0x8000);
}
[[noreturn]] void refuseNullPattern(std::int64_t value);
inline void encodeShort(std::uint8_t* p, std::optional<std::int16_t> v) {
  if (!v) return std::memset(p, 0, 2), void();
  if (*v == INT16_MIN) refuseNullPattern(*v);
  const auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(*v) ^ 0x8000u);
  p[0] = static_cast<std::uint8_t>(bits >> 8);
  p[1] = static_cast<std::uint8_t>(bits);
}

// Long, auto-increment, date (day number) and time (milliseconds of day): 4 bytes.
inline std::optional<std::int32_t> decodeLong(const std::uint8_t* p) {
  const std::uint32_t bits = (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                             (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
  if (bits == 0) return std::nullopt;
  return static_cast<std::int32_t>(bits ^ 0x80000000u);
}
inline void encodeLong(std::uint8_t* p, std::optional<std::int32_t> v) {
  if (!v) return std::memset(p, 0, 4), void();
  if (*v == INT32_MIN) refuseNullPattern(*v);
  const std::uint32_t bits = static_cast<std::uint32_t>(*v) ^ 0x80000000u;
  for (int i = 3; i >= 0; --i) p[3 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Number, money and timestamp (milliseconds since day 0): 8-byte IEEE double.
inline std::optional<double> decodeDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  if (bits == 0) return std::nullopt;
  if (bits & 0x8000000000000000ull)
    bits &= ~0x8000000000000000ull;
  else
    bits = ~bits;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
inline void encodeDouble(std::uint8_t* p, std::optional<double> v) {
  if (!v) return std::memset(p, 0, 8), void();
  std::uint64_t bits;
  std::memcpy(&bits, &*v, 8);
  if (bits & 0x8000000000000000ull)
    bits = ~bits;
  else
    bits |= 0x8000000000000000ull;
  for (int i = 7; i >= 0; --i) p[7 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Logical: 0x80 false, 0x81 true, 0 null. Any other byte decodes as true.
inline std::optional<bool> decodeLogical(const std::uint8_t* p) {
  if (p[0] == 0) return std::nullopt;
  return p[0] != 0x80;
}
inline void encodeLogical(std::uint8_t* p, std::optional<bool> v) { p[0] = !v ? 0 : (*v ? 0x81 : 0x80); }

// BCD: 17 bytes, 32 decimal digits of which `decimals` are the fraction. The text
// form is an optional '-', at least one integer digit, and, when decimals > 0, a
// '.' followed by exactly `decimals` digits ("-40.000000"). The encoder accepts
// fewer fraction digits and pads them, and refuses digits that do not fit.
std::optional<std::string> decodeBcd(const std::uint8_t* p, int decimals);
void encodeBcd(std::uint8_t* p, int decimals, std::optional<std::string_view> text);

// Alpha: code-page bytes up to the first zero, zero padded. Empty is null.
// The stored text without its padding; empty for null.
inline std::string_view alphaText(const std::uint8_t* p, int size) {
  const void* end = std::memchr(p, 0, static_cast<std::size_t>(size));
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - p) : size;
  return {reinterpret_cast<const char*>(p), length};
}
inline std::optional<std::string> decodeAlpha(const std::uint8_t* p, int size) {
  std::string_view text = alphaText(p, size);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}
[[noreturn]] void refuseText(std::string_view text, int size);
inline void encodeAlpha(std::uint8_t* p, int size, std::optional<std::string_view> text) {
  const std::size_t length = text ? text->size() : 0;
  if (length > static_cast<std::size_t>(size) || (length > 0 && std::memchr(text->data(), 0, length)))
    refuseText(*text, size);
  if (length > 0) std::memcpy(p, text->data(), length);
  std::memset(p + length, 0, static_cast<std::size_t>(size) - length);
}

// Bytes: the raw field; all zero is taken as null.
std::optional<std::string> decodeBytes(const std::uint8_t* p, int size);
void encodeBytes(std::uint8_t* p, int size, std::optional<std::string_view> bytes);

// The last 10 bytes of a blob field. All zero is null.
struct BlobDescriptor {
  std::uint32_t offsetAndIndex = 0;  // .MB block offset | entry index (0xFF: single blob)
  std::uint32_t length = 0;
  std::uint16_t modNumber = 0;
  bool isNull() const { return offsetAndIndex == 0 && length == 0 && modNumber == 0; }
};
BlobDescriptor decodeBlobDescriptor(const std::uint8_t* p);
void encodeBlobDescriptor(std::uint8_t* p, const BlobDescriptor& d);

// Proleptic Gregorian calendar with a year 0; day 1 is 1 January of year 1.
struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate civilFromDayNumber(std::int64_t dayNumber);
std::int64_t dayNumberFromCivil(const CivilDate& date);

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

}  // namespace dorven::engine::codec
