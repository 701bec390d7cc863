#pragma once
// The local SQL's view of our engine: the tables of one database read through
// engine::TableReader, streaming one block at a time, texts in code page 1252. The
// view is stable only while the table is unchanged; Query takes a fixed copy
// of its result before this program changes the table (OpenTables).

#include <cassert>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/CodePage.h"
#include "engine/TableReader.h"
#include "tables/Database.h"
#include "tables/sql/RowSource.h"

namespace dorven::tables {

class EngineRowSource : public sql::RowSource {
 public:
  // Throws engine::NotFoundError naming the file when there is no such table.
  EngineRowSource(platform::Storage& storage, const std::filesystem::path& file);

  const std::vector<sql::ColumnInfo>& columns() const override { return columns_; }
  bool next() override;
  // Decodes the column of the current record when first asked for it.
  const sql::Value& value(std::size_t column) const override {
    assert(column < row_.size());
    if (!loaded_[column]) load(column);
    return row_[column];
  }

 private:
  void load(std::size_t column) const;

  std::filesystem::path file_;
  engine::TableReader table_;
  engine::CodePageConverter toAnsi_;
  std::vector<sql::ColumnInfo> columns_;
  engine::RecordCursor cursor_;
  mutable engine::Value stored_;  // one field as the engine decodes it, reused
  mutable std::vector<sql::Value> row_;
  mutable std::vector<char> loaded_;  // per column of the current record
  std::vector<std::size_t> mayNotWait_;  // blobs, and texts unless the code pages are equal
};

// Opens the tables of one database by name, remembering the files it opened.
class EngineSourceProvider : public sql::SourceProvider {
 public:
  explicit EngineSourceProvider(Database& database) : database_(database) {}
  std::unique_ptr<sql::RowSource> open(const std::string& tableName) override;
  const std::vector<std::filesystem::path>& opened() const { return opened_; }

 private:
  Database& database_;
  std::vector<std::filesystem::path> opened_;
};

}  // namespace dorven::tables
