#pragma once
// Parses one statement of the local SQL subset:
//   SELECT [DISTINCT] * | expr [AS name] {, expr [AS name]} FROM table
//     [WHERE condition {AND condition}]
//   ALTER TABLE table ADD name type | DROP name {, ADD ... | DROP ...}
// Expressions: column (optionally table.column, either side may be in double
// quotes), "text", number, :parameter, UPPER(x), TRIM([BOTH|LEADING|TRAILING]
// ["c"] FROM x), TRIM(x), parentheses; comparisons = <> < <= > >=.
// Keywords and names ignore case. A double-quoted word names a table or column
// where it stands beside a dot, a table after FROM or ALTER TABLE, a column
// after ADD or DROP; elsewhere it is a text.

#include <string_view>

#include "tables/sql/Statement.h"

namespace dorven::tables::sql {

// Throws SqlError, positioned at the offending token, for anything outside the
// subset.
Statement parseStatement(std::string_view text);

}  // namespace dorven::tables::sql
