#pragma once
// The kinds of column a Paradox table can hold, and which value kind a column
// of each kind delivers to the local SQL.

#include <string>

#include "tables/sql/Value.h"

namespace dorven::tables::sql {

enum class ColumnKind {
  Text,           // alpha of 1..255 characters
  SmallInt,       // 16-bit integer
  Integer,        // 32-bit integer
  AutoInc,        // 32-bit integer numbered by the table
  Number,         // 64-bit float
  Money,          // 64-bit float
  Bcd,            // packed decimal
  Date,
  Time,           // milliseconds since midnight
  Timestamp,      // day number with the time as its fraction
  Logical,
  Memo,
  FormattedMemo,
  Binary,
  Ole,
  Graphic,
  Bytes
};

const char* columnKindName(ColumnKind kind);

// Texts and memos give Text; the integers and Time give Integer; Number, Money
// and Bcd give Float; Date and Timestamp give Date; Logical gives Logical;
// binary large objects and Bytes give their raw bytes as Text.
ValueKind valueKindOf(ColumnKind kind);

// A column of a row source or of a query result. `size` is the length of a
// text or bytes column, the leader size of a blob, 0 for the others.
struct ColumnInfo {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  int size = 0;

  bool operator==(const ColumnInfo&) const = default;
};

}  // namespace dorven::tables::sql
