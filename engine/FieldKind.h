#pragma once
// The field kinds of a table, with the type codes and sizes they have on disk.

#include <cstdint>
#include <optional>
#include <string>

namespace dorven::engine {

enum class FieldKind : std::uint8_t {
  Alpha = 0x01,
  Date = 0x02,
  Short = 0x03,
  Long = 0x04,
  Money = 0x05,
  Number = 0x06,
  Logical = 0x09,
  Memo = 0x0C,
  BinaryBlob = 0x0D,
  FormattedMemo = 0x0E,
  Ole = 0x0F,
  Graphic = 0x10,
  Time = 0x14,
  Timestamp = 0x15,
  AutoIncrement = 0x16,
  Bcd = 0x17,
  Bytes = 0x18,
};

// The kind for a type code, or nothing when the code is unknown.
std::optional<FieldKind> fieldKindFromCode(std::uint8_t code);

// The usual one-letter name ("A", "N", "$", "#", "@", ...).
char fieldLetter(FieldKind kind);

// Memo, binary, formatted memo, OLE and graphic: a leader plus a 10-byte descriptor.
inline bool isBlob(FieldKind kind) {
  switch (kind) {
    case FieldKind::Memo: case FieldKind::BinaryBlob: case FieldKind::FormattedMemo:
    case FieldKind::Ole: case FieldKind::Graphic:
      return true;
    default:
      return false;
  }
}

// Long, logical, time, timestamp, auto-increment, BCD and bytes: kinds that
// level 4 tables cannot hold (level 5 and later only).
bool needsLevel5(FieldKind kind);

// Bytes of a value in the record for a size byte from the field array
// (the size byte of a BCD field is its number of decimals; the value takes 17).
int storedSize(FieldKind kind, int sizeByte);

// Why a size byte is impossible for the kind, or nothing when it is valid.
std::optional<std::string> checkSizeByte(FieldKind kind, int sizeByte);

inline constexpr int kBlobDescriptorSize = 10;
inline constexpr int kBcdSize = 17;

}  // namespace dorven::engine
