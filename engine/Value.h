#pragma once
// A decoded field value. Which alternative a field gives follows its kind:
//   null                                   std::monostate
//   Logical                                bool
//   Short, Long, AutoIncrement             std::int64_t (the integer)
//   Date                                   std::int64_t (day number, 1 = 0001-01-01)
//   Time                                   std::int64_t (milliseconds after midnight)
//   Number, Money                          double
//   Timestamp                              double (day number × 86 400 000 + ms of day)
//   Alpha, Memo, FormattedMemo, BinaryBlob,
//   Ole, Bytes                             std::string (raw bytes, text in the table's code page)
//   Graphic                                std::string (the picture, without the 8-byte prefix)
//   Bcd                                    std::string (decimal text, "-12.340")

#include <cstdint>
#include <string>
#include <variant>

namespace dorven::engine {

using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace dorven::engine
