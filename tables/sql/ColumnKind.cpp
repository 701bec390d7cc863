/*
 * Translates a column kind into its display name and into the value kind that the SQL computes
 * with. Both are plain switches without state, and a new kind needs a look at each.
 */
#include "tables/sql/ColumnKind.h"

namespace dorven::tables::sql {

const char* columnKindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text: return "text";
    case ColumnKind::SmallInt: return "smallint";
    case ColumnKind::Integer: return "integer";
    case ColumnKind::AutoInc: return "autoinc";
    case ColumnKind::Number: return "number";
    case ColumnKind::Money: return "money";
    case ColumnKind::Bcd: return "bcd";
    case ColumnKind::Date: return "date";
    case ColumnKind::Time: return "time";
    case ColumnKind::Timestamp: return "timestamp";
    case ColumnKind::Logical: return "logical";
    case ColumnKind::Memo: return "memo";
    case ColumnKind::FormattedMemo: return "formatted memo";
    case ColumnKind::Binary: return "binary";
    case ColumnKind::Ole: return "ole";
    case ColumnKind::Graphic: return "graphic";
    case ColumnKind::Bytes: return "bytes";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

ValueKind valueKindOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::AutoInc:
    // Time counts as a number while Timestamp counts as a date, so the two cannot be compared with
    // each other.
    case ColumnKind::Time: return ValueKind::Integer;
    case ColumnKind::Number:
    case ColumnKind::Money:
    case ColumnKind::Bcd: return ValueKind::Float;
    case ColumnKind::Date:
    case ColumnKind::Timestamp: return ValueKind::Date;
    case ColumnKind::Logical: return ValueKind::Logical;
    // Takes texts, memos, blobs and Bytes. A kind added without a case of its own also ends here
    // and reads as Text.
    default: return ValueKind::Text;
  }
}

}  // namespace dorven::tables::sql
