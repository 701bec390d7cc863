/*
 * Converts field values in both directions between the engine's stored form and the Variant that
 * callers hold. Writing goes through toStored: a value that already suits the field goes straight
 * to storedForm, another first passes convertForField, which relies on the read functions for
 * parsing, rounding and range checks. Reading goes through assignFromStored, which undoes
 * storedForm's shifts of date and code page. Nulls are settled at the entry of each direction,
 * before any conversion. Failed conversions throw FieldValueError with the field's name in the
 * message.
 */
#include "tables/FieldValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/Codec.h"
#include "platform/AsciiCase.h"
#include "tables/DatabaseError.h"

namespace dorven::tables {

namespace {

using engine::FieldKind;

// The engine counts days from 01/01/0001 (day 1); we count from 30/12/1899.
const std::int64_t kEngineDayOfDateZero = engine::codec::dayNumberFromCivil({1899, 12, 30});
// Held as a double so that dividing by it keeps the fraction of a day.
constexpr double kMsPerDay = static_cast<double>(engine::codec::kMillisecondsPerDay);

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Reading the value as a String gives a printable text whatever its kind, as in: 'abc' is not a
// valid integer value for field 'Amount'. It never returns, so callers may end a branch with it
// and need no return or break.
[[noreturn]] void notValid(const Variant& value, const char* what, std::string_view fieldName) {
  throw FieldValueError("'" + readText(value, FieldType::String) + "' is not a valid " + what +
                        " value for field " + quoted(fieldName));
}

// Fifteen significant digits keep the noise of binary fractions out of the text: 0.1 reads "0.1",
// where seventeen digits would show 0.10000000000000001.
std::string floatText(double number) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return buffer;
}

// Strips spaces only, not tabs or line ends; a text of nothing but spaces becomes empty, which
// both parsers refuse.
std::string trimmed(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::int64_t parseInteger(const Variant& value, std::string_view fieldName) {
  std::string text = trimmed(value.asText());
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: " 42 " gives 42, while "42x" stops early and is refused. A
  // number beyond 64 bits sets error and is refused too. std::from_chars takes no leading plus
  // sign, so "+5" fails.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) notValid(value, "integer", fieldName);
  return number;
}

double parseFloat(const Variant& value, std::string_view fieldName) {
  std::string text = trimmed(value.asText());
  double number = 0;
  // std::from_chars ignores the locale: the decimal sign is a point, so "1.5" is read and "1,5" is
  // refused because parsing stops at the comma.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) notValid(value, "floating point", fieldName);
  return number;
}

std::int64_t roundedInteger(double number, std::string_view fieldName) {
  // 9.2e18 lies just below the 64-bit limit of about 9.223e18, so std::llround cannot overflow.
  // NaN and infinities are caught by isfinite.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
    throw FieldValueError("Value out of range for field " + quoted(fieldName));
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  return std::llround(number);
}

// Both bounds are allowed values.
std::int64_t checkedRange(std::int64_t number, std::int64_t low, std::int64_t high, std::string_view fieldName) {
  if (number < low || number > high)
    throw FieldValueError(std::to_string(number) + " is out of range for field " + quoted(fieldName));
  return number;
}

// Binary kinds count too, because a Variant carries raw bytes in its text.
bool holdsText(FieldKind kind) {
  switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FormattedMemo:
    case FieldKind::BinaryBlob:
    case FieldKind::Ole:
    case FieldKind::Graphic:
    case FieldKind::Bytes: return true;
    default: return false;
  }
}

// Whether convertForField would give the value itself for a field of `kind`:
// then no copy of it is made.
bool convertsToItself(const Variant& value, FieldKind kind) {
  // Must stay in step with convertForField. A false answer where true would do only costs a copy;
  // a wrong true would skip the range checks and the cutting of dates.
  switch (value.kind()) {
    case sql::ValueKind::Text: return holdsText(kind);
    case sql::ValueKind::Float: return kind == FieldKind::Number || kind == FieldKind::Money;
    case sql::ValueKind::Logical: return kind == FieldKind::Logical;
    case sql::ValueKind::Integer: {
      const std::int64_t number = value.asInteger();
      // The same bounds as in convertForField. A number outside them answers false, and the full
      // conversion then throws the range error.
      if (kind == FieldKind::Short) return number >= -32767 && number <= 32767;
      return (kind == FieldKind::Long || kind == FieldKind::AutoIncrement) && number >= -2147483647 &&
             number <= 2147483647;
    }
    // Only a whole day passes, since convertForField would cut 45000.25 down to 45000.
    case sql::ValueKind::Date: return kind == FieldKind::Date && value.asDate() == std::floor(value.asDate());
    default: return false;
  }
}

// The stored form of a value already converted for its field.
engine::Value storedForm(const Variant& converted, const engine::FieldDescriptor& field, std::string_view fieldName,
                         const engine::CodePageConverter& fromAnsi) {
  switch (field.kind) {
    case FieldKind::Alpha: {
      // Converted before it is measured, because the field's size counts bytes in the table's code
      // page.
      std::string text = fromAnsi.convert(converted.asText());
      if (static_cast<int>(text.size()) > field.size)
        throw FieldValueError("Value too long for field " + quoted(fieldName) + ": " + std::to_string(text.size()) +
                              " characters, the field holds " + std::to_string(field.size));
      return text;
    }
    case FieldKind::Memo:
    case FieldKind::FormattedMemo: return fromAnsi.convert(converted.asText());
    // Binary contents are not text, so no code page conversion may touch them.
    case FieldKind::BinaryBlob:
    case FieldKind::Ole:
    case FieldKind::Graphic: return converted.asText();
    case FieldKind::Bytes:
      if (static_cast<int>(converted.asText().size()) > field.size)
        throw FieldValueError("Value too long for field " + quoted(fieldName));
      return converted.asText();
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoIncrement:
    case FieldKind::Time: return converted.asInteger();
    // The value is a whole day by now, from convertForField's floor or convertsToItself's test, so
    // the cast loses nothing. Day 0 becomes the engine's number for 30/12/1899.
    case FieldKind::Date: return static_cast<std::int64_t>(converted.asDate()) + kEngineDayOfDateZero;
    case FieldKind::Timestamp: {
      // Day and time are scaled apart, and only the time is rounded to a millisecond. For 2.25 the
      // day is 2 and the time 21,600,000 ms. Floor keeps the time positive before day 0: -1.25 is
      // day -2 plus 0.75 of a day.
      double days = std::floor(converted.asDate());
      return (days + static_cast<double>(kEngineDayOfDateZero)) * kMsPerDay +
             std::round((converted.asDate() - days) * kMsPerDay);
    }
    case FieldKind::Number:
    case FieldKind::Money: return converted.asNumber();
    case FieldKind::Bcd: {
      char buffer[64];
      // sizeByte is the number of decimals here: with 2, the number 2.5 is stored as "2.50".
      std::snprintf(buffer, sizeof buffer, "%.*f", field.sizeByte, converted.asNumber());
      return std::string(buffer);
    }
    case FieldKind::Logical: return converted.asLogical();
  }
  return {};
}

}  // namespace

int tableCodePage(const engine::TableHeader& header) { return header.codePage == 0 ? 437 : header.codePage; }

std::vector<std::size_t> fieldsThatMayNotWait(const engine::TableHeader& header,
                                              const engine::CodePageConverter& toAnsi) {
  // Holds positions in header.fields, in ascending order. The choice is made per table;
  // mustReadAtOnce then decides per record whether such a field really has to be read.
  std::vector<std::size_t> fields;
  for (std::size_t i = 0; i < header.fields.size(); ++i)
    if (engine::isBlob(header.fields[i].kind) ||
        (header.fields[i].kind == FieldKind::Alpha && !toAnsi.isIdentity()))
      fields.push_back(i);
  return fields;
}

bool mustReadAtOnce(const engine::FieldDescriptor& field, std::span<const std::uint8_t> record) {
  if (engine::isBlob(field.kind)) return true;
  // The field's offset and size must lie within the record, as subspan does not check them. A text
  // of plain ASCII bytes can wait, since its conversion changes nothing.
  return engine::hasNonAsciiByte(
      record.subspan(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.size)));
}

Variant fromStored(const engine::Value& stored, FieldKind kind, const engine::CodePageConverter& toAnsi) {
  Variant value;
  assignFromStored(value, stored, kind, toAnsi);
  return value;
}

void assignFromStored(Variant& into, const engine::Value& stored, FieldKind kind,
                      const engine::CodePageConverter& toAnsi) {
  // Has to come first: the std::get calls below throw when the stored value does not hold the
  // alternative that belongs to the kind.
  if (engine::isNull(stored)) {
    into = Variant();
    return;
  }
  switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FormattedMemo: {
      // Taken by reference, so a text that needs no conversion is copied just once, into the
      // buffer `into` already has. Only the converting branch builds a new Variant.
      const std::string& text = std::get<std::string>(stored);
      // Bytes below 0x80 are the same in every code page: such a text is kept as it is.
      if (toAnsi.isIdentity() ||
          !engine::hasNonAsciiByte({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
        into.setText(text);
      else
        into = Variant::text(toAnsi.convert(text));
      return;
    }
    case FieldKind::BinaryBlob:
    case FieldKind::Ole:
    case FieldKind::Graphic:
    case FieldKind::Bytes: into.setText(std::get<std::string>(stored)); return;
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoIncrement:
    // A time of day stays an integer count of milliseconds on this side too; it does not become a
    // date.
    case FieldKind::Time: into = Variant::integer(std::get<std::int64_t>(stored)); return;
    case FieldKind::Date:
      // Undoes the shift in storedForm: the engine's day for 01/01/1900 is two after its day for
      // 30/12/1899, so it reads as 2.0.
      into = Variant::date(static_cast<double>(std::get<std::int64_t>(stored) - kEngineDayOfDateZero));
      return;
    case FieldKind::Timestamp: {
      // Whole days apart from the time of day, so that the day count keeps the time exact.
      double milliseconds = std::get<double>(stored);
      // For 21,600,000 ms past the start of a day, the remainder after the whole days gives 0.25,
      // which is added to the shifted day number.
      double days = std::floor(milliseconds / kMsPerDay);
      into = Variant::date(days - static_cast<double>(kEngineDayOfDateZero) + (milliseconds - days * kMsPerDay) / kMsPerDay);
      return;
    }
    case FieldKind::Number:
    case FieldKind::Money: into = Variant::floating(std::get<double>(stored)); return;
    // The stored decimal text is read as a double, so "2.50" comes back as 2.5 and the trailing
    // zero is gone.
    case FieldKind::Bcd: into = Variant::floating(std::stod(std::get<std::string>(stored))); return;
    case FieldKind::Logical: into = Variant::logical(std::get<bool>(stored)); return;
  }
  into = Variant();
}

Variant convertForField(const Variant& value, FieldType type, std::string_view fieldName) {
  // A null stays null for every type. The 0, false and "" that the read functions give for a null
  // are thus for callers that read, and are never stored from here.
  if (value.isNull()) return {};
  switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    // With these types readText writes a date value as the date alone, since it adds the time only
    // for DateTime.
    case FieldType::FmtMemo: return Variant::text(readText(value, type));
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::Bytes:
      // Numbers, dates and logicals are refused rather than turned into text: only a Text value
      // carries bytes.
      if (value.kind() != sql::ValueKind::Text) notValid(value, "binary", fieldName);
      return value;
    // The lower bound is -32767, so -32768 is refused although 16 bits could hold it; the Integer
    // case below leaves out its lowest value likewise.
    case FieldType::SmallInt: return Variant::integer(checkedRange(readInteger(value, fieldName), -32767, 32767, fieldName));
    case FieldType::Integer:
    case FieldType::AutoInc:
      return Variant::integer(checkedRange(readInteger(value, fieldName), -2147483647, 2147483647, fieldName));
    case FieldType::Time:
      if (value.kind() == sql::ValueKind::Date)
        return Variant::integer(std::llround((value.asDate() - std::floor(value.asDate())) * kMsPerDay));
      // A number or text given to a time is taken as milliseconds since midnight; the upper bound
      // is 23:59:59.999.
      return Variant::integer(checkedRange(readInteger(value, fieldName), 0, 86'399'999, fieldName));
    case FieldType::Float:
    case FieldType::Currency:
    // A BCD is not rounded to its decimals yet: 1.239 stays 1.239 here, and becomes "1.24" only
    // when storedForm prints it with two.
    case FieldType::BCD: return Variant::floating(readFloat(value, fieldName));
    case FieldType::Date: return Variant::date(std::floor(readDateTime(value, fieldName)));
    case FieldType::DateTime: return Variant::date(readDateTime(value, fieldName));
    case FieldType::Boolean: return Variant::logical(readBoolean(value, fieldName));
  }
  return {};
}

engine::Value toStored(const Variant& value, const engine::FieldDescriptor& field, std::string_view fieldName,
                       const engine::CodePageConverter& fromAnsi) {
  if (value.isNull()) return {};
  // The short way for values that already fit, such as 7 for a Long. 3,000,000,000 for the same
  // field takes the long way below and throws there.
  if (convertsToItself(value, field.kind)) return storedForm(value, field, fieldName, fromAnsi);
  const Variant converted = convertForField(value, fieldTypeOf(field.kind), fieldName);
  if (converted.isNull()) return {};
  return storedForm(converted, field, fieldName, fromAnsi);
}

std::string readText(const Variant& value, FieldType type) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return {};
    case sql::ValueKind::Text: return value.asText();
    case sql::ValueKind::Integer: return std::to_string(value.asInteger());
    case sql::ValueKind::Float: return floatText(value.asNumber());
    // readBoolean accepts both words, so a logical survives the trip through text.
    case sql::ValueKind::Logical: return value.asLogical() ? "True" : "False";
    case sql::ValueKind::Date: {
      DateTime date = value.asDate();
      // A DateTime at exactly midnight reads as the date without a time.
      if (type == FieldType::DateTime && date != std::floor(date)) return DateToText(date) + " " + TimeToText(date);
      return DateToText(date);
    }
  }
  return {};
}

std::int64_t readInteger(const Variant& value, std::string_view fieldName) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return 0;
    case sql::ValueKind::Integer: return value.asInteger();
    case sql::ValueKind::Float: return roundedInteger(value.asNumber(), fieldName);
    case sql::ValueKind::Date: return static_cast<std::int64_t>(value.asDate());
    case sql::ValueKind::Logical: return value.asLogical() ? 1 : 0;
    case sql::ValueKind::Text: return parseInteger(value, fieldName);
  }
  return 0;
}

double readFloat(const Variant& value, std::string_view fieldName) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return 0;
    case sql::ValueKind::Integer:
    case sql::ValueKind::Float: return value.asNumber();
    case sql::ValueKind::Date: return value.asDate();
    case sql::ValueKind::Logical: return value.asLogical() ? 1 : 0;
    case sql::ValueKind::Text: return parseFloat(value, fieldName);
  }
  return 0;
}

DateTime readDateTime(const Variant& value, std::string_view fieldName) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return 0;
    case sql::ValueKind::Date: return value.asDate();
    case sql::ValueKind::Integer:
    // A plain number is taken as a day number with its fraction as the time: 1.5 is noon on
    // 31/12/1899.
    case sql::ValueKind::Float: return value.asNumber();
    case sql::ValueKind::Text:
      try {
        return TextToDate(value.asText());
      } catch (const DateError&) {
        // Replaces the parser's DateError, which knows no field, by a FieldValueError that names
        // it. As notValid never returns, control does not run on into the Logical case.
        notValid(value, "date", fieldName);
      }
    case sql::ValueKind::Logical: notValid(value, "date", fieldName);
  }
  return 0;
}

bool readBoolean(const Variant& value, std::string_view fieldName) {
  switch (value.kind()) {
    case sql::ValueKind::Null: return false;
    case sql::ValueKind::Logical: return value.asLogical();
    case sql::ValueKind::Integer: return value.asInteger() != 0;
    case sql::ValueKind::Text: {
      // Only the two words pass, in any case and with spaces around them: " TRUE " is true, while
      // "1", "yes" and an empty text are refused.
      std::string word = platform::lowerAscii(trimmed(value.asText()));
      if (word == "true") return true;
      if (word == "false") return false;
      notValid(value, "boolean", fieldName);
    }
    // A float is refused even when it is 0 or 1; of the numbers only integers are read as
    // logicals.
    case sql::ValueKind::Float:
    case sql::ValueKind::Date: notValid(value, "boolean", fieldName);
  }
  return false;
}

}  // namespace dorven::tables

namespace dorven::tables {

bool sameValue(const Variant& a, const Variant& b) {
  auto isNumber = [](const Variant& v) {
    return v.kind() == sql::ValueKind::Integer || v.kind() == sql::ValueKind::Float;
  };
  // Needed before the plain comparison so that integer 2 equals float 2.0. The text "2" is no
  // number here and goes on to operator==.
  if (isNumber(a) && isNumber(b)) return a.asNumber() == b.asNumber();
  return a == b;
}

}  // namespace dorven::tables
