/*
 * Builds tagged values and orders them. Each factory sets the kind together with the variant's
 * content, and the accessors rely on that pairing: Float and Date both hold a double, so only the
 * kind tells them apart. compareValues settles nulls first, then numbers, and after that requires
 * equal kinds.
 */
#include "tables/sql/Value.h"

#include <cmath>
#include <stdexcept>

namespace dorven::tables::sql {

const char* valueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Text: return "text";
    case ValueKind::Integer: return "integer";
    case ValueKind::Float: return "float";
    case ValueKind::Date: return "date";
    case ValueKind::Logical: return "logical";
  }
  return "?";
}

Value Value::text(std::string text) {
  Value v;
  v.kind_ = ValueKind::Text;
  v.data_ = std::move(text);
  return v;
}

void Value::setText(std::string_view text) {
  kind_ = ValueKind::Text;
  if (auto* held = std::get_if<std::string>(&data_))
    held->assign(text);
  else
    data_.emplace<std::string>(text);
}

Value Value::integer(std::int64_t number) {
  Value v;
  v.kind_ = ValueKind::Integer;
  v.data_ = number;
  return v;
}

Value Value::floating(double number) {
  Value v;
  v.kind_ = ValueKind::Float;
  v.data_ = number;
  return v;
}

Value Value::date(double days) {
  Value v;
  v.kind_ = ValueKind::Date;
  v.data_ = days;
  return v;
}

Value Value::logical(bool truth) {
  Value v;
  v.kind_ = ValueKind::Logical;
  v.data_ = truth;
  return v;
}

double Value::asNumber() const {
  if (kind_ == ValueKind::Integer) return static_cast<double>(asInteger());
  return std::get<double>(data_);
}

namespace {

bool isNumber(ValueKind kind) { return kind == ValueKind::Integer || kind == ValueKind::Float; }

template <typename T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareValues(const Value& a, const Value& b) {
  // Presence is compared as a bool: null against 5 is false against true and gives -1, and two
  // nulls give 0.
  if (a.isNull() || b.isNull()) return threeWay(!a.isNull(), !b.isNull());
  if (isNumber(a.kind()) && isNumber(b.kind())) {
    // Two integers are compared exactly, since a double cannot tell all neighbours above 2^53
    // apart.
    if (a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer)
      return threeWay(a.asInteger(), b.asInteger());
    return threeWay(a.asNumber(), b.asNumber());
  }
  // Integer against Float has already returned, so differing kinds here have no common order.
  if (a.kind() != b.kind())
    throw std::logic_error(std::string("cannot order ") + valueKindName(a.kind()) + " against " +
                           valueKindName(b.kind()));
  switch (a.kind()) {
    case ValueKind::Text: {
      // std::string compares as unsigned bytes, which is the order wanted.
      int c = a.asText().compare(b.asText());
      return threeWay(c, 0);
    }
    // floor drops the time of day: day 100.75 ranks equal to day 100, though operator== still
    // tells them apart.
    case ValueKind::Date: return threeWay(std::floor(a.asDate()), std::floor(b.asDate()));
    case ValueKind::Logical: return threeWay(a.asLogical(), b.asLogical());
    default: return 0;
  }
}

}  // namespace dorven::tables::sql
