#pragma once
// One field value as the local SQL sees it: null, text (8-bit bytes), integer,
// float, date (a day number, day 0 being 30/12/1899) or logical.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dorven::tables::sql {

enum class ValueKind { Null, Text, Integer, Float, Date, Logical };

const char* valueKindName(ValueKind kind);

class Value {
 public:
  Value() = default;  // null
  static Value text(std::string text);
  static Value integer(std::int64_t number);
  static Value floating(double number);
  static Value date(double days);
  static Value logical(bool truth);
  // Makes this a text, keeping the buffer of a text it already holds.
  void setText(std::string_view text);

  ValueKind kind() const { return kind_; }
  bool isNull() const { return kind_ == ValueKind::Null; }

  // Each accessor REQUIRES the matching kind (asNumber: Integer or Float).
  const std::string& asText() const { return std::get<std::string>(data_); }
  std::int64_t asInteger() const { return std::get<std::int64_t>(data_); }
  double asNumber() const;
  double asDate() const { return std::get<double>(data_); }
  bool asLogical() const { return std::get<bool>(data_); }

  bool operator==(const Value&) const = default;

 private:
  ValueKind kind_ = ValueKind::Null;
  std::variant<std::monostate, std::string, std::int64_t, double, bool> data_;
};

// The order of the local SQL for two values of comparable kinds (both texts,
// both numbers, both dates or both logicals): texts by byte value, numbers
// numerically, dates by whole day, false before true; null before anything.
// Returns <0, 0 or >0. Throws std::logic_error for kinds that do not compare.
int compareValues(const Value& a, const Value& b);

}  // namespace dorven::tables::sql
