#pragma once
// Decoding of the fields whose values live in the record itself (every kind
// but the blobs) into engine values, inline: a scan decodes per field.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/Codec.h"
#include "engine/Header.h"
#include "engine/Value.h"

namespace dorven::engine::decoding {

// Keeps the string's buffer when `into` already holds one.
inline void assignText(Value& into, std::string_view text) {
  if (auto* held = std::get_if<std::string>(&into))
    held->assign(text);
  else
    into.emplace<std::string>(text);
}

// Stores in place when `into` holds the same kind already, as it does for
// every record after the first of a scan: no reset of the variant.
template <typename T>
inline void assignHeld(Value& into, T value) {
  if (auto* held = std::get_if<T>(&into))
    *held = std::move(value);
  else
    into.emplace<T>(std::move(value));
}

// Integers are kept as 64 bits whatever their stored width.
template <typename T>
inline void assignDecoded(Value& into, const std::optional<T>& decoded) {
  if (!decoded)
    into.emplace<std::monostate>();
  else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
    assignHeld<std::int64_t>(into, *decoded);
  else
    assignHeld<T>(into, *decoded);
}

// Texts, bytes and BCD numbers, out of line.
void decodeOtherInRecord(const FieldDescriptor& field, const std::uint8_t* p, Value& into);

// A field whose value lives in the record itself (every kind but the blobs):
// numbers, dates and logicals decoded here, where a scan calls.
inline void decodeInRecord(const FieldDescriptor& field, const std::uint8_t* p, Value& into) {
  switch (field.kind) {
    case FieldKind::Short: return assignDecoded(into, codec::decodeShort(p));
    case FieldKind::Long: case FieldKind::AutoIncrement: case FieldKind::Date: case FieldKind::Time:
      return assignDecoded(into, codec::decodeLong(p));
    case FieldKind::Number: case FieldKind::Money: case FieldKind::Timestamp:
      return assignDecoded(into, codec::decodeDouble(p));
    case FieldKind::Logical: return assignDecoded(into, codec::decodeLogical(p));
    default: return decodeOtherInRecord(field, p, into);
  }
}

}  // namespace dorven::engine::decoding
