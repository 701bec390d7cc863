#pragma once
// A local SQL query on one database (tables/sql has the language): its text
// as lines, named parameters set as dates (names ignore case), opened for a
// SELECT, executed for an ALTER TABLE, which restructures the table in place
// (TableRestructure.h). The result reads through the same fields as a table.
//
// A result is fixed when it is opened. It streams from its table, holding one
// row, while the table is unchanged; when this program is about to change
// that table, the query first reads its whole result into memory and goes on
// from there. Re-reading from the first row reads the table again if it is
// still unchanged. Only a query whose table is written while it is open holds
// its result in memory.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "tables/Database.h"
#include "tables/Dataset.h"
#include "tables/OpenTables.h"
#include "tables/sql/Query.h"

namespace dorven::tables {

class Query : public Dataset {
 public:
  explicit Query(Database& database);
  ~Query() override;

  Database& database() const { return *database_; }
  void setDatabase(Database& database);

  // The text, one line per entry, joined by line breaks. Changed only while closed.
  const std::vector<std::string>& sql() const { return lines_; }
  void setSql(std::vector<std::string> lines);
  void addSqlLine(std::string line);
  void clearSql() { setSql({}); }

  // Throws sql::SqlError for a text outside the subset (with its position),
  // sql::QueryError when the statement has no such parameter.
  void setParamDate(std::string_view name, DateTime date);

  // Runs an ALTER TABLE. Throws sql::SqlError / sql::QueryError (a SELECT),
  // and what the restructure throws.
  void execSql();

 protected:
  std::vector<Column> openSource() override;
  void closeSource() override;
  bool readFirst(std::vector<Variant>& row) override;
  bool readNext(std::vector<Variant>& row) override;
  std::int64_t countRecords() override;
  void loadColumn(std::size_t column, Variant& into) override;

 private:
  void standOnCurrentRowAgain();
  sql::Query& parsed();
  std::unique_ptr<sql::RowSource> openResult(std::vector<std::filesystem::path>* files);
  void takeFixedCopy();
  void stopWatching();
  static void copyRow(const sql::RowSource& from, std::vector<Variant>& to);

  Database* database_;
  std::vector<std::string> lines_;
  std::optional<sql::Query> parsed_;
  std::vector<std::pair<std::string, DateTime>> dates_;  // parameters set, applied on parsing

  std::unique_ptr<sql::RowSource> result_;  // streaming; null once copied
  bool resultFresh_ = false;                // result_ stands before its first row
  bool resultPastEnd_ = false;              // result_ moved past the current row: it ended
  std::vector<std::vector<Variant>> copy_;  // the fixed copy
  std::size_t rowsRead_ = 0;                // rows delivered since the first
  std::vector<OpenTables::WatchId> watches_;
};

}  // namespace dorven::tables
