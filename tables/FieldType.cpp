/*
 * Translates between the engine's field kinds, the local SQL's column kinds and the field types
 * callers see, and decides which types may stand for each other. The column kind is the middle
 * step: an engine kind becomes a field type by way of it, so that path needs no table of its own.
 * The functions keep no state. The switches have no default, so a kind without a case reaches the
 * return below its switch, and a new kind needs a case in each of them.
 */
#include "tables/FieldType.h"

#include <algorithm>

namespace dorven::tables {

// The names are string literals: they last as long as the program and the caller frees nothing.
const char* fieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::String: return "String";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::BCD: return "BCD";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Bytes: return "Bytes";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Blob: return "Blob";
    case FieldType::Memo: return "Memo";
    case FieldType::Graphic: return "Graphic";
    case FieldType::FmtMemo: return "FmtMemo";
    case FieldType::ParadoxOle: return "ParadoxOle";
  }
  return "Unknown";
}

// Pairs the kinds one to one with fieldKindOf, so a listed kind survives the round trip: Long
// gives Integer, which gives Long again. A change to one switch needs the same change in the
// other.
sql::ColumnKind columnKindOf(engine::FieldKind kind) {
  using engine::FieldKind;
  using sql::ColumnKind;
  switch (kind) {
    case FieldKind::Alpha: return ColumnKind::Text;
    case FieldKind::Date: return ColumnKind::Date;
    case FieldKind::Short: return ColumnKind::SmallInt;
    case FieldKind::Long: return ColumnKind::Integer;
    case FieldKind::Money: return ColumnKind::Money;
    case FieldKind::Number: return ColumnKind::Number;
    case FieldKind::Logical: return ColumnKind::Logical;
    case FieldKind::Memo: return ColumnKind::Memo;
    case FieldKind::BinaryBlob: return ColumnKind::Binary;
    case FieldKind::FormattedMemo: return ColumnKind::FormattedMemo;
    case FieldKind::Ole: return ColumnKind::Ole;
    case FieldKind::Graphic: return ColumnKind::Graphic;
    case FieldKind::Time: return ColumnKind::Time;
    case FieldKind::Timestamp: return ColumnKind::Timestamp;
    case FieldKind::AutoIncrement: return ColumnKind::AutoInc;
    case FieldKind::Bcd: return ColumnKind::Bcd;
    case FieldKind::Bytes: return ColumnKind::Bytes;
  }
  // A value with no case above is treated as raw bytes, the same answer fieldKindOf and
  // fieldTypeOf give.
  return ColumnKind::Bytes;
}

engine::FieldKind fieldKindOf(sql::ColumnKind kind) {
  using engine::FieldKind;
  using sql::ColumnKind;
  switch (kind) {
    case ColumnKind::Text: return FieldKind::Alpha;
    case ColumnKind::SmallInt: return FieldKind::Short;
    case ColumnKind::Integer: return FieldKind::Long;
    case ColumnKind::AutoInc: return FieldKind::AutoIncrement;
    case ColumnKind::Number: return FieldKind::Number;
    case ColumnKind::Money: return FieldKind::Money;
    case ColumnKind::Bcd: return FieldKind::Bcd;
    case ColumnKind::Date: return FieldKind::Date;
    case ColumnKind::Time: return FieldKind::Time;
    case ColumnKind::Timestamp: return FieldKind::Timestamp;
    case ColumnKind::Logical: return FieldKind::Logical;
    case ColumnKind::Memo: return FieldKind::Memo;
    case ColumnKind::FormattedMemo: return FieldKind::FormattedMemo;
    case ColumnKind::Binary: return FieldKind::BinaryBlob;
    case ColumnKind::Ole: return FieldKind::Ole;
    case ColumnKind::Graphic: return FieldKind::Graphic;
    case ColumnKind::Bytes: return FieldKind::Bytes;
  }
  return FieldKind::Bytes;
}

// Only Alpha, Bytes and the blob kinds look at `size`; the fixed kinds ignore it, so a Long asked
// with size 10 still gives 4.
int sizeByteFor(engine::FieldKind kind, int size) {
  using engine::FieldKind;
  switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Bytes: return size;
    case FieldKind::Short: return 2;
    case FieldKind::Long:
    case FieldKind::AutoIncrement:
    case FieldKind::Date:
    case FieldKind::Time: return 4;
    case FieldKind::Money:
    case FieldKind::Number:
    case FieldKind::Timestamp: return 8;
    case FieldKind::Logical: return 1;
    // For a BCD this byte is a number of decimals, not a width: storedForm in FieldValue.cpp
    // prints the value with that many, so 1.5 is stored as "1.50".
    case FieldKind::Bcd: return 2;
    // A size of 0 or less is raised to 1 before the descriptor is added, while the blob kinds
    // below may have a leader of 0.
    case FieldKind::Memo: return std::max(size, 1) + engine::kBlobDescriptorSize;  // a memo needs a leader
    case FieldKind::BinaryBlob:
    case FieldKind::FormattedMemo:
    case FieldKind::Ole:
    case FieldKind::Graphic: return size + engine::kBlobDescriptorSize;
  }
  return size;
}

// columnKindOf returns a sql::ColumnKind, so the inner call picks the other overload and does not
// recurse. Money, for example, becomes ColumnKind::Money and then Currency.
FieldType fieldTypeOf(engine::FieldKind kind) { return fieldTypeOf(columnKindOf(kind)); }

// Each listed kind has a type of its own, so Number and Money stay apart here as Float and
// Currency; it is bindsTo that lets them meet.
FieldType fieldTypeOf(sql::ColumnKind kind) {
  using sql::ColumnKind;
  switch (kind) {
    case ColumnKind::Text: return FieldType::String;
    case ColumnKind::SmallInt: return FieldType::SmallInt;
    case ColumnKind::Integer: return FieldType::Integer;
    case ColumnKind::AutoInc: return FieldType::AutoInc;
    case ColumnKind::Number: return FieldType::Float;
    case ColumnKind::Money: return FieldType::Currency;
    case ColumnKind::Bcd: return FieldType::BCD;
    case ColumnKind::Date: return FieldType::Date;
    case ColumnKind::Time: return FieldType::Time;
    case ColumnKind::Timestamp: return FieldType::DateTime;
    case ColumnKind::Logical: return FieldType::Boolean;
    case ColumnKind::Memo: return FieldType::Memo;
    case ColumnKind::FormattedMemo: return FieldType::FmtMemo;
    case ColumnKind::Binary: return FieldType::Blob;
    case ColumnKind::Ole: return FieldType::ParadoxOle;
    case ColumnKind::Graphic: return FieldType::Graphic;
    case ColumnKind::Bytes: return FieldType::Bytes;
  }
  return FieldType::Bytes;
}

namespace {

// Bytes is left out: it has a fixed limit within the record, which storedForm checks, so a Bytes
// definition binds only to a Bytes field.
bool isLargeObject(FieldType type) {
  return type == FieldType::Blob || type == FieldType::Memo || type == FieldType::Graphic ||
         type == FieldType::FmtMemo || type == FieldType::ParadoxOle;
}

// BCD is not in this group, so it binds only to BCD.
bool isFloat(FieldType type) { return type == FieldType::Float || type == FieldType::Currency; }
// SmallInt is not in this group: its range is narrower, and it binds only to SmallInt.
bool isLong(FieldType type) { return type == FieldType::Integer || type == FieldType::AutoInc; }

}  // namespace

// The three groups do not overlap and each test is symmetric, so swapping the arguments gives the
// same answer. Currency with Float binds, Integer with AutoInc binds, Integer with SmallInt does
// not.
bool bindsTo(FieldType defined, FieldType actual) {
  return defined == actual || (isFloat(defined) && isFloat(actual)) || (isLong(defined) && isLong(actual)) ||
         (isLargeObject(defined) && isLargeObject(actual));
}

// Bytes answers false, although its size byte is a length as well.
bool hasSize(FieldType type) { return type == FieldType::String; }

}  // namespace dorven::tables
