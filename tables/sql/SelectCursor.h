#pragma once
// Runs a parsed SELECT over the table a SourceProvider opens.

#include <memory>
#include <optional>
#include <vector>

#include "tables/sql/RowSource.h"
#include "tables/sql/Statement.h"

namespace dorven::tables::sql {

// Opens the statement's table and returns the result as a row source.
// A plain select streams: it filters the table's rows as the caller moves on,
// in table order, and holds one row. SELECT DISTINCT reads all matching rows
// at open, drops repeats and returns them in ascending order, column by
// column (a null first; all nulls count as one value).
// `parameters` gives a value for each of statement->parameterNames.
// Throws SqlError at an unknown column, a parameter without a value or values
// that do not compare; the provider's own error when the table cannot open.
std::unique_ptr<RowSource> openSelect(std::shared_ptr<const SelectStatement> statement,
                                      SourceProvider& provider,
                                      const std::vector<std::optional<Value>>& parameters);

}  // namespace dorven::tables::sql
