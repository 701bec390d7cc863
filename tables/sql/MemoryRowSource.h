#pragma once
// Tables held in memory, for tests of everything that reads through a
// SourceProvider.

#include <map>
#include <string>
#include <vector>

#include "tables/sql/RowSource.h"

namespace dorven::tables::sql {

struct MemoryTable {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<Value>> rows;  // each of columns.size() values
};

// A cursor over a copy of the table taken at construction, hence a stable view.
class MemoryRowSource : public RowSource {
 public:
  explicit MemoryRowSource(MemoryTable table);
  const std::vector<ColumnInfo>& columns() const override { return table_.columns; }
  bool next() override;
  const Value& value(std::size_t column) const override;

 private:
  MemoryTable table_;
  std::size_t consumed_ = 0;  // rows handed out; the current one is the last
};

// Named tables; opening a name it does not hold throws std::out_of_range.
class MemorySourceProvider : public SourceProvider {
 public:
  void add(const std::string& name, MemoryTable table);
  std::unique_ptr<RowSource> open(const std::string& tableName) override;

 private:
  std::map<std::string, MemoryTable> tables_;
};

}  // namespace dorven::tables::sql
