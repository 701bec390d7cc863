#pragma once
// Binding a parsed expression to the columns of one row source, and working
// it out for the source's current row, with the local SQL's rules:
// a comparison with a null is false; dates compare by whole day; a logical
// compares with the texts "True" and "False" (any letter case); UPPER changes
// a..z only; UPPER and TRIM give null for null.

#include <cstddef>
#include <optional>
#include <vector>

#include "tables/sql/RowSource.h"
#include "tables/sql/Statement.h"

namespace dorven::tables::sql {

// Sized by the statement: one entry per column reference, one per parameter.
struct Binding {
  std::vector<std::size_t> columnIndex;  // by Expression::slot of a column reference
  std::vector<Value> parameters;         // by Expression::slot of a parameter
};

// The kind of value `e` gives over `columns`, recording in `binding` the index
// of each column it names. Throws SqlError at an unknown column, a parameter
// without a value, or values that do not compare or that a function refuses.
ValueKind bindExpression(const Expression& e, const std::vector<ColumnInfo>& columns,
                         const std::vector<std::optional<Value>>& parameters, Binding& binding);

// The value of `e` for the current row of `row`. REQUIRES: `e` was bound to
// the columns of `row` into `binding`. Throws SqlError when a logical meets a
// text other than "True" or "False".
Value evaluate(const Expression& e, const RowSource& row, const Binding& binding);

// Whether `e`, a logical expression, holds for the current row: the same as
// evaluate(e, row, binding).asLogical(), with the columns and parameters it
// compares read where they are held rather than copied.
bool holdsFor(const Expression& e, const RowSource& row, const Binding& binding);

}  // namespace dorven::tables::sql
