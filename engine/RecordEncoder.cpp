/*
 * Turns one value into the stored bytes of its field, at the field's offset in a record buffer the
 * caller owns. encodeField deals with nulls first and then chooses the encoding by field kind;
 * blob kinds go through encodeBlob, which may call back to store the value outside the record.
 * Values that do not suit the field end as a ValueError that names it.
 */
#include "engine/RecordEncoder.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/Errors.h"

namespace dorven::engine {

namespace {

constexpr std::uint8_t kGraphicPrefixTag[] = {0x01, 0x00, 0x00, 0x01};

const char* expectedAlternative(FieldKind kind) {
  switch (kind) {
    case FieldKind::Logical: return "a logical";
    case FieldKind::Short: case FieldKind::Long: case FieldKind::AutoIncrement: return "an integer";
    case FieldKind::Date: return "a day number";
    case FieldKind::Time: return "milliseconds of the day";
    case FieldKind::Number: case FieldKind::Money: case FieldKind::Timestamp: return "a number";
    default: return "text or bytes";
  }
}

// Checks in 64 bits before narrowing, both bounds included. A value of another alternative throws
// from std::get, which encodeField turns into its own message.
template <typename T>
T integerIn(const Value& v, std::int64_t low, std::int64_t high) {
  std::int64_t i = std::get<std::int64_t>(v);
  if (i < low || i > high)
    throw ValueError(std::to_string(i) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
  return static_cast<T>(i);
}

void encodeBlob(const FieldDescriptor& f, const std::string& value, std::uint8_t* p,
                const BlobStoreFunction& storeBlob) {
  const std::size_t leader = static_cast<std::size_t>(f.size - kBlobDescriptorSize);
  std::memset(p, 0, f.size);
  // An empty blob stays all zeros, the same bytes as a null one.
  if (value.empty()) return;
  // The record gets the start of the value even when the whole of it goes to the .MB.
  std::memcpy(p, value.data(), std::min(leader, value.size()));
  codec::BlobDescriptor d;
  // Graphics always go to the .MB: their stored form carries a prefix the leader does not.
  if (value.size() <= leader && f.kind != FieldKind::Graphic) {
    // A value that just fits stays in the record: with a leader of 10, ten bytes need no store and
    // eleven do. The descriptor then carries the length.
    d.length = static_cast<std::uint32_t>(value.size());
  } else if (f.kind == FieldKind::Graphic) {
    // The prefix is the four tag bytes and the size of the value without prefix, so a graphic of
    // 100 bytes is stored as 108.
    std::string stored(8, '\0');
    std::memcpy(stored.data(), kGraphicPrefixTag, 4);
    codec::putU32(reinterpret_cast<std::uint8_t*>(stored.data()) + 4, static_cast<std::uint32_t>(value.size()));
    stored += value;
    d = storeBlob(stored);
  } else {
    d = storeBlob(value);
  }
  codec::encodeBlobDescriptor(p + leader, d);
}

}  // namespace

void encodeField(const TableHeader& header, int field, const Value& value, std::uint8_t* record,
                 const BlobStoreFunction& storeBlob) {
  const FieldDescriptor& f = header.fields.at(field);
  // Built only for a message: appends call this for every field.
  auto name = [&] { return std::to_string(field + 1) + " (" + f.name + ")"; };
  std::uint8_t* p = record + f.offset;
  if (isNull(value)) {
    // BCD has a null encoding of its own; in the other kinds a null is all zero bytes.
    if (f.kind == FieldKind::Bcd)
      codec::encodeBcd(p, f.sizeByte, std::nullopt);
    else
      std::memset(p, 0, f.size);
    return;
  }
  try {
    switch (f.kind) {
      case FieldKind::Alpha: codec::encodeAlpha(p, f.size, std::get<std::string>(value)); break;
      case FieldKind::Bytes: codec::encodeBytes(p, f.size, std::get<std::string>(value)); break;
      case FieldKind::Bcd: codec::encodeBcd(p, f.sizeByte, std::get<std::string>(value)); break;
      case FieldKind::Logical: codec::encodeLogical(p, std::get<bool>(value)); break;
      case FieldKind::Short:
        // -32768 is refused because, with its top bit flipped for storage, it would be all zeros
        // and read as a null. The lower bound for 32-bit fields has the same reason.
        codec::encodeShort(p, integerIn<std::int16_t>(value, -32767, 32767));
        break;
      case FieldKind::Long: case FieldKind::AutoIncrement: case FieldKind::Date:
        codec::encodeLong(p, integerIn<std::int32_t>(value, -2147483647, 2147483647));
        break;
      case FieldKind::Time:
        codec::encodeLong(p, integerIn<std::int32_t>(value, 0, codec::kMillisecondsPerDay - 1));
        break;
      case FieldKind::Number: case FieldKind::Money: case FieldKind::Timestamp: {
        // Integers are accepted for these kinds too; beyond 2^53 the conversion to double may
        // round.
        double d = std::holds_alternative<std::int64_t>(value) ? static_cast<double>(std::get<std::int64_t>(value))
                                                               : std::get<double>(value);
        if (!std::isfinite(d)) throw ValueError("not a finite number");
        codec::encodeDouble(p, d);
        break;
      }
      case FieldKind::Memo: case FieldKind::BinaryBlob: case FieldKind::FormattedMemo: case FieldKind::Ole:
      case FieldKind::Graphic:
        encodeBlob(f, std::get<std::string>(value), p, storeBlob);
        break;
    }
  } catch (const std::bad_variant_access&) {
    throw ValueError(std::string("field ") + name() + " expects " + expectedAlternative(f.kind));
  } catch (const ValueError& e) {
    // A message that names its field already passes unchanged, so the prefix is not put on twice.
    if (std::string_view(e.what()).starts_with("field ")) throw;
    throw ValueError("field " + name() + ": " + e.what());
  }
}

}  // namespace dorven::engine
