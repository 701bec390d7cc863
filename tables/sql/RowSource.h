#pragma once
// What the local SQL reads tables through. The data-access layer implements it
// over the Paradox engine; MemoryRowSource implements it for tests.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tables/sql/ColumnKind.h"
#include "tables/sql/Value.h"

namespace dorven::tables::sql {

// A forward cursor over the rows of one table (or of a query result).
// It MUST give a stable view: the rows it delivers are those of the table when
// it was opened, whatever is written to the table afterwards. Query results
// rely on this to stay fixed once opened.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Moves to the next row (the first on the first call); false at the end.
  virtual bool next() = 0;
  // The value of a column of the current row, in the column's value kind or
  // null. REQUIRES: the last next() returned true and column < columns().size().
  virtual const Value& value(std::size_t column) const = 0;
  // Stands before the first row again when that needs no new reading of the
  // table; false when it cannot, and the caller opens the result anew.
  virtual bool rewind() { return false; }
};

// Opens the tables of one database by name. The name is as the statement
// writes it ("people", "PEOPLE.DB", "People.db"): the provider matches it
// without regard to case and with or without the ".db" extension, and throws
// its own error when there is no such table.
class SourceProvider {
 public:
  virtual ~SourceProvider() = default;
  virtual std::unique_ptr<RowSource> open(const std::string& tableName) = 0;
};

}  // namespace dorven::tables::sql
