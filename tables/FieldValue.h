#pragma once
// Field values between the engine and the callers. A value is a Variant (the
// local SQL's value: null, text, integer, float, date or logical); texts are
// in code page 1252 on this side and in the table's code page in the file;
// dates are day numbers with day 0 = 30/12/1899 on this side.
//
// Reads follow the classic components: a blank reads as 0, 0.0, false or "".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "engine/CodePage.h"
#include "engine/Header.h"
#include "engine/Value.h"
#include "tables/FieldType.h"
#include "tables/sql/Value.h"

namespace dorven::tables {

using Variant = sql::Value;

inline constexpr int kAnsiCodePage = 1252;

// The code page a table's texts are in (a file naming none is taken as 437).
int tableCodePage(const engine::TableHeader& header);

// The fields of a record that may have to be read when the record is reached
// rather than when asked for: blobs (they live in the .MB), and texts when
// the table's code page is not the program's (they may not convert, and a
// record that does not convert fails when reached, whatever is read of it).
std::vector<std::size_t> fieldsThatMayNotWait(const engine::TableHeader& header,
                                              const engine::CodePageConverter& toAnsi);
// Whether such a field of `record` must be read at once: a blob, or a text
// with a byte that may not convert.
bool mustReadAtOnce(const engine::FieldDescriptor& field, std::span<const std::uint8_t> record);

// A stored value as this side sees it. `toAnsi` converts from the table's code page.
Variant fromStored(const engine::Value& stored, engine::FieldKind kind, const engine::CodePageConverter& toAnsi);
// The same into `into`, keeping the buffer of a text it holds: for scans that
// reuse one row.
void assignFromStored(Variant& into, const engine::Value& stored, engine::FieldKind kind,
                      const engine::CodePageConverter& toAnsi);

// The value to store for `value` in `field`, converted to its kind. Throws
// FieldValueError naming the field when it cannot hold the value (a text
// longer than the field, a number out of range, a text that is no number).
engine::Value toStored(const Variant& value, const engine::FieldDescriptor& field, std::string_view fieldName,
                       const engine::CodePageConverter& fromAnsi);

// The value a field of `type` holds after being given `value`: the same
// conversion as toStored for everything but the code page and the size.
// Throws FieldValueError naming the field.
Variant convertForField(const Variant& value, FieldType type, std::string_view fieldName);

// The classic reads. Each throws FieldValueError naming the field for a value
// that does not convert (a text that is no number, ...).
std::string readText(const Variant& value, FieldType type);
std::int64_t readInteger(const Variant& value, std::string_view fieldName);
double readFloat(const Variant& value, std::string_view fieldName);
DateTime readDateTime(const Variant& value, std::string_view fieldName);
bool readBoolean(const Variant& value, std::string_view fieldName);

}  // namespace dorven::tables

namespace dorven::tables {

// Whether two values are the same: blank equals blank, numbers compare by
// value whatever their kind (an integer with a float), others by kind and value.
bool sameValue(const Variant& a, const Variant& b);

}  // namespace dorven::tables
