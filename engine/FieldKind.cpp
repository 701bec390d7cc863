/*
 * Maps the type codes of a table's field array to kinds and judges the size byte stored beside
 * each code. parseHeader turns a code into a kind first, then asks for a reason to refuse the size
 * byte, and layOutFields later takes the width in the record from storedSize. No state is kept
 * between calls. The switches here have to agree with the enum, so a new kind must be entered in
 * several of them.
 */
#include "engine/FieldKind.h"

namespace dorven::engine {

// The cases are exactly the values of the enum, so the cast cannot make a kind without a name.
// Codes in the gaps, such as 0x07 or 0x11, come back empty.
std::optional<FieldKind> fieldKindFromCode(std::uint8_t code) {
  switch (code) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x09:
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10:
    case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
      return static_cast<FieldKind>(code);
    default:
      return std::nullopt;
  }
}

char fieldLetter(FieldKind kind) {
  switch (kind) {
    case FieldKind::Alpha: return 'A';
    case FieldKind::Date: return 'D';
    case FieldKind::Short: return 'S';
    case FieldKind::Long: return 'I';
    case FieldKind::Money: return '$';
    case FieldKind::Number: return 'N';
    case FieldKind::Logical: return 'L';
    case FieldKind::Memo: return 'M';
    case FieldKind::BinaryBlob: return 'B';
    case FieldKind::FormattedMemo: return 'F';
    case FieldKind::Ole: return 'O';
    case FieldKind::Graphic: return 'G';
    case FieldKind::Time: return 'T';
    case FieldKind::Timestamp: return '@';
    case FieldKind::AutoIncrement: return '+';
    case FieldKind::Bcd: return '#';
    case FieldKind::Bytes: return 'Y';
  }
  return '?';
}

bool needsLevel5(FieldKind kind) {
  switch (kind) {
    case FieldKind::Long: case FieldKind::Logical: case FieldKind::Time: case FieldKind::Timestamp:
    case FieldKind::AutoIncrement: case FieldKind::Bcd: case FieldKind::Bytes:
      return true;
    default:
      return false;
  }
}

// A BCD size byte of 4 still gives 17 bytes, while an Alpha size byte of 30 gives 30.
int storedSize(FieldKind kind, int sizeByte) {
  return kind == FieldKind::Bcd ? kBcdSize : sizeByte;
}

std::optional<std::string> checkSizeByte(FieldKind kind, int sizeByte) {
  auto fixed = [&](int expected) -> std::optional<std::string> {
    if (sizeByte == expected) return std::nullopt;
    return "size " + std::to_string(sizeByte) + " where " + std::to_string(expected) + " is required";
  };
  switch (kind) {
    case FieldKind::Alpha: case FieldKind::Bytes:
      if (sizeByte >= 1 && sizeByte <= 255) return std::nullopt;
      return "size " + std::to_string(sizeByte) + " outside 1..255";
    case FieldKind::Short: return fixed(2);
    case FieldKind::Date: case FieldKind::Long: case FieldKind::Time: case FieldKind::AutoIncrement:
      return fixed(4);
    case FieldKind::Money: case FieldKind::Number: case FieldKind::Timestamp: return fixed(8);
    case FieldKind::Logical: return fixed(1);
    case FieldKind::Bcd:
      if (sizeByte >= 0 && sizeByte <= 32) return std::nullopt;
      return "BCD decimals " + std::to_string(sizeByte) + " outside 0..32";
    case FieldKind::Memo:
      // At least one leader byte must precede the 10-byte descriptor, so 10 is refused here though
      // the other blob kinds accept it.
      if (sizeByte >= kBlobDescriptorSize + 1 && sizeByte <= 255) return std::nullopt;
      return "memo size " + std::to_string(sizeByte) + " outside 11..255";
    case FieldKind::BinaryBlob: case FieldKind::FormattedMemo: case FieldKind::Ole: case FieldKind::Graphic:
      if (sizeByte >= kBlobDescriptorSize && sizeByte <= 255) return std::nullopt;
      return "blob size " + std::to_string(sizeByte) + " outside 10..255";
  }
  // Reached only with a value outside the enum, since each kind returns above.
  return "unknown kind";
}

}  // namespace dorven::engine
