/*
 * Turns a decoded value into another field kind, or gives the reason why that would change it.
 * convertValue picks the way by the target kind: nulls and equal kinds pass through, integers and
 * floats have their own helpers, and the other targets are handled in place. Decimal text is the
 * common middle form: numberText makes it from integers, finite doubles, BCD and Alpha values, and
 * the helpers read it back and check it. No state is kept between calls.
 */
#include "engine/ValueConversion.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Codec.h"

namespace dorven::engine {

namespace {

constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

// These groups mirror the alternative a Value holds, int64 for the integer kinds and double for
// the float kinds, and the std::get calls below rely on that.
bool isIntegerKind(FieldKind k) { return k == FieldKind::Short || k == FieldKind::Long || k == FieldKind::AutoIncrement; }
bool isFloatKind(FieldKind k) { return k == FieldKind::Number || k == FieldKind::Money; }
// BCD counts as numeric although its value is a string.
bool isNumericKind(FieldKind k) { return isIntegerKind(k) || isFloatKind(k) || k == FieldKind::Bcd; }
bool isTextKind(FieldKind k) { return k == FieldKind::Alpha || k == FieldKind::Memo || k == FieldKind::FormattedMemo; }

Conversion refused(std::string why) { return Conversion{std::nullopt, std::move(why)}; }
// A converted null has `value` set, holding monostate, and so differs from a refusal, where
// `value` is empty.
Conversion converted(Value v) { return Conversion{std::move(v), {}}; }

std::string shortestText(double d) {
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back to the same double. The
  // fixed format avoids an exponent, which wholeNumber cannot read.
  auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, result.ptr);
}

// A decimal number written plainly: optional '-', digits, optional '.' and digits.
bool isDecimalText(const std::string& s) {
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  std::size_t digits = 0, dots = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '.') ++dots;
    else if (s[i] >= '0' && s[i] <= '9') ++digits;
    else return false;
  }
  // One digit is required, so "", "-" and "." fail while "5." passes. A plus sign, a space or an
  // exponent has already failed in the loop.
  return digits > 0 && dots <= 1;
}

// A decimal text without the zeros that do not change its value: "-012.50" -> "-12.5".
std::string normalised(std::string s) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  // Trailing zeros go only after a point; otherwise "100" would shrink to "1".
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  // Keeps at least the last character, so "000" becomes "0". "0.5" loses its zero here and gets it
  // back on the next line.
  s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
  if (!s.empty() && s[0] == '.') s.insert(s.begin(), '0');
  // Zero has no sign here: "-0.0" and "0" both give "0".
  if (negative && s != "0") s.insert(s.begin(), '-');
  return s;
}

// The value as decimal text, for a numeric source or a text holding a number.
std::optional<std::string> numberText(const Value& v, FieldKind from) {
  // The value must not be null and must come from a field of kind `from`, or std::get throws.
  // Memos give nothing, even when they hold digits.
  if (isIntegerKind(from)) return std::to_string(std::get<std::int64_t>(v));
  if (isFloatKind(from)) {
    const double d = std::get<double>(v);
    if (!std::isfinite(d)) return std::nullopt;
    return shortestText(d);
  }
  if (from == FieldKind::Bcd || from == FieldKind::Alpha) {
    const std::string& s = std::get<std::string>(v);
    if (isDecimalText(s)) return s;
  }
  return std::nullopt;
}

// The exact whole number a decimal text stands for, if it is one within 64 bits.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  const std::size_t dot = text.find('.');
  // Zeros after the point are harmless: "12.00" gives 12, "12.5" gives nothing.
  if (dot != std::string::npos && text.find_first_not_of('0', dot + 1) != std::string::npos) return std::nullopt;
  const std::string whole = text.substr(0, dot);
  std::int64_t n = 0;
  auto result = std::from_chars(whole.data(), whole.data() + whole.size(), n);
  // from_chars reports overflow in `ec` and stops at the first character it cannot use, so both
  // results are checked.
  if (result.ec != std::errc() || result.ptr != whole.data() + whole.size()) return std::nullopt;
  return n;
}

Conversion toInteger(const Value& v, FieldKind from, FieldKind to) {
  auto text = numberText(v, from);
  if (!text) return refused("is not a number");
  auto n = wholeNumber(*text);
  if (!n) return refused(*text + " is not a whole number within 64 bits");
  // The lowest 32-bit value is left out: with its sign bit flipped for storage it would be all
  // zero bytes, which is the format's null. The same holds for -32768 in a short.
  std::int64_t low = -std::numeric_limits<std::int32_t>::max(), high = std::numeric_limits<std::int32_t>::max();
  const char* what = "a 32-bit integer";
  if (to == FieldKind::Short) {
    low = -std::numeric_limits<std::int16_t>::max();
    high = std::numeric_limits<std::int16_t>::max();
    what = "a 16-bit integer";
  } else if (to == FieldKind::AutoIncrement) {
    low = 1;
    what = "an auto-increment number";
  }
  // For example, 40000 passes for a long but is refused for a short, whose upper limit is 32767.
  if (*n < low || *n > high) return refused(*text + " does not fit " + what);
  return converted(*n);
}

Conversion toFloat(const Value& v, FieldKind from) {
  if (isFloatKind(from)) return converted(v);
  if (isIntegerKind(from)) {
    const std::int64_t n = std::get<std::int64_t>(v);
    if (std::fabs(static_cast<double>(n)) > kLargestExactInteger) return refused(std::to_string(n) + " has too many digits for a number");
    return converted(static_cast<double>(n));
  }
  auto text = numberText(v, from);
  if (!text) return refused("is not a number");
  double d = 0;
  // "0.1" comes back as "0.1" and is accepted. "0.12345678901234567890" comes back as
  // "0.12345678901234568" and is refused below.
  auto result = std::from_chars(text->data(), text->data() + text->size(), d);
  if (result.ec != std::errc() || result.ptr != text->data() + text->size()) return refused(*text + " is not a number");
  // Exact when the number gives back the same decimal value.
  if (normalised(shortestText(d)) != normalised(*text)) return refused(*text + " has too many digits for a number");
  return converted(d);
}

}  // namespace

Conversion convertValue(const Value& value, FieldKind from, const FieldDescriptor& to) {
  // Must stay ahead of the other branches, since the helpers read the value with std::get and
  // would throw on a null.
  if (isNull(value)) return converted(value);
  if (from == to.kind) return converted(value);
  const FieldKind target = to.kind;
  if (isIntegerKind(target)) return toInteger(value, from, target);
  if (isFloatKind(target)) return toFloat(value, from);
  if (target == FieldKind::Bcd) {
    auto text = numberText(value, from);
    if (!text) return refused("is not a number");
    return converted(*text);
  }
  if (target == FieldKind::Alpha) {
    if (isTextKind(from)) return converted(value);
    // An infinity or NaN has no decimal text and falls through to the refusal.
    if (isNumericKind(from)) {
      auto text = numberText(value, from);
      if (text) return converted(*text);
    }
    return refused("cannot become text");
  }
  if (isBlob(target)) {
    if (isBlob(from) || from == FieldKind::Alpha) return converted(value);
    return refused("cannot become a blob");
  }
  if (target == FieldKind::Timestamp && from == FieldKind::Date)
    return converted(static_cast<double>(std::get<std::int64_t>(value)) * codec::kMillisecondsPerDay);
  if (target == FieldKind::Date && from == FieldKind::Timestamp) {
    const double ms = std::get<double>(value);
    // With 86,400,000 ms to a day, 129,600,000 ms floors to day 1, which gives back only
    // 86,400,000, so the value is refused.
    const double day = std::floor(ms / codec::kMillisecondsPerDay);
    if (day * codec::kMillisecondsPerDay != ms) return refused("has a time of day that a date cannot keep");
    return converted(static_cast<std::int64_t>(day));
  }
  return refused(std::string("of type ") + fieldLetter(from) + " cannot become type " + fieldLetter(target));
}

}  // namespace dorven::engine
