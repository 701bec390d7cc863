/*
 * Serves rows from memory: the provider finds a table by its normalized name and hands out a
 * cursor, which next() must move before value() reads.
 */
#include "tables/sql/MemoryRowSource.h"

#include <stdexcept>

#include "tables/sql/TableName.h"

namespace dorven::tables::sql {

MemoryRowSource::MemoryRowSource(MemoryTable table) : table_(std::move(table)) {}

bool MemoryRowSource::next() {
  if (consumed_ == table_.rows.size()) return false;
  ++consumed_;
  return true;
}

const Value& MemoryRowSource::value(std::size_t column) const {
  // Before the first next(), consumed_ - 1 wraps to the largest index and at() throws.
  return table_.rows.at(consumed_ - 1).at(column);
}

void MemorySourceProvider::add(const std::string& name, MemoryTable table) {
  tables_[tableNameKey(name)] = std::move(table);
}

std::unique_ptr<RowSource> MemorySourceProvider::open(const std::string& tableName) {
  auto found = tables_.find(tableNameKey(tableName));
  if (found == tables_.end()) throw std::out_of_range("no table " + tableName);
  return std::make_unique<MemoryRowSource>(found->second);
}

}  // namespace dorven::tables::sql
