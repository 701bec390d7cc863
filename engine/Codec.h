#pragma once
// Byte codecs of the table files, both ways, in one place.
// Control fields (headers, block headers, blob descriptors, .MB) are little-endian.
// Field values use the record encoding: big-endian with the sign bit inverted, so
// that a plain byte comparison sorts them; an all-zero field is null. Decoders
// return nothing for null; encoders write the null pattern for nothing and throw
// ValueError for a value the encoding cannot hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorven::engine::codec {

std::uint16_t getU16(const std::uint8_t* p);
std::uint32_t getU32(const std::uint8_t* p);
void putU16(std::uint8_t* p, std::uint16_t v);
void putU32(std::uint8_t* p, std::uint32_t v);

// Short (2 bytes). The most negative value shares the null pattern and is refused.
std::optional<std::int16_t> decodeShort(const std::uint8_t* p);
void encodeShort(std::uint8_t* p, std::optional<std::int16_t> v);

// Long, auto-increment, date (day number) and time (milliseconds of day): 4 bytes.
std::optional<std::int32_t> decodeLong(const std::uint8_t* p);
void encodeLong(std::uint8_t* p, std::optional<std::int32_t> v);

// Number, money and timestamp (milliseconds since day 0): 8-byte IEEE double.
std::optional<double> decodeDouble(const std::uint8_t* p);
void encodeDouble(std::uint8_t* p, std::optional<double> v);

// Logical: 0x80 false, 0x81 true, 0 null. Any other byte decodes as true.
std::optional<bool> decodeLogical(const std::uint8_t* p);
void encodeLogical(std::uint8_t* p, std::optional<bool> v);

// BCD: 17 bytes, 32 decimal digits of which `decimals` are the fraction. The text
// form is an optional '-', at least one integer digit, and, when decimals > 0, a
// '.' followed by exactly `decimals` digits ("-40.000000"). The encoder accepts
// fewer fraction digits and pads them, and refuses digits that do not fit.
std::optional<std::string> decodeBcd(const std::uint8_t* p, int decimals);
void encodeBcd(std::uint8_t* p, int decimals, std::optional<std::string_view> text);

// Alpha: code-page bytes up to the first zero, zero padded. Empty is null.
std::optional<std::string> decodeAlpha(const std::uint8_t* p, int size);
void encodeAlpha(std::uint8_t* p, int size, std::optional<std::string_view> text);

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
