/*
 * Runs the parsed statement and hands its rows to the fields of Dataset. openSource starts a
 * streaming result and watches its files; readNext only steps forward, and loadColumn fetches a
 * value when a field asks. When a watch fires, takeFixedCopy replaces the stream by copy_, and
 * rowsRead_ keeps the place in either of them.
 */
#include "tables/Query.h"

#include "tables/DatabaseError.h"
#include "tables/EngineRowSource.h"
#include "tables/TableRestructure.h"
#include "tables/sql/TableName.h"

namespace dorven::tables {

Query::Query(Database& database) : database_(&database) {}

// Closed here, while the virtual closeSource still reaches this class.
Query::~Query() { close(); }

void Query::setDatabase(Database& database) {
  if (active()) throw DatabaseError("Cannot change the database of an open query");
  database_ = &database;
}

void Query::setSql(std::vector<std::string> lines) {
  if (active()) throw DatabaseError("Cannot change the text of an open query");
  lines_ = std::move(lines);
  // A new text drops the parse and the dates, so parameters have to be set after the text is
  // complete.
  parsed_.reset();
  dates_.clear();
}

void Query::addSqlLine(std::string line) {
  if (active()) throw DatabaseError("Cannot change the text of an open query");
  lines_.push_back(std::move(line));
  parsed_.reset();
  dates_.clear();
}

sql::Query& Query::parsed() {
  if (!parsed_) {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    parsed_.emplace(text);
    for (const auto& [name, date] : dates_) parsed_->setParameter(name, sql::Value::date(date));
  }
  return *parsed_;
}

void Query::setParamDate(std::string_view name, DateTime date) {
  parsed().setParameter(name, sql::Value::date(date));
  dates_.emplace_back(std::string(name), date);
}

void Query::execSql() {
  const sql::AlterTableStatement& statement = parsed().alterTable();
  if (!database_->connected()) database_->connect();
  alterTable(*database_, statement);
}

// Every call gives a separate result standing before its first row, which leaves the place of
// result_ untouched.
std::unique_ptr<sql::RowSource> Query::openResult(std::vector<std::filesystem::path>* files) {
  EngineSourceProvider provider(*database_);
  auto result = parsed().open(provider);
  if (files != nullptr) *files = provider.opened();
  return result;
}

std::vector<Dataset::Column> Query::openSource() {
  std::vector<std::filesystem::path> files;
  result_ = openResult(&files);
  resultFresh_ = true;
  resultPastEnd_ = false;
  rowsRead_ = 0;
  copy_.clear();
  for (const std::filesystem::path& file : files)
    watches_.push_back(OpenTables::instance().watch(file, [this] { takeFixedCopy(); }));
  std::vector<Column> columns;
  for (const sql::ColumnInfo& info : result_->columns()) {
    FieldType type = fieldTypeOf(info.kind);
    engine::FieldKind kind = fieldKindOf(info.kind);
    columns.push_back(Column{info.name, type, hasSize(type) ? info.size : 0, kind, sizeByteFor(kind, info.size)});
  }
  return columns;
}

void Query::closeSource() {
  stopWatching();
  result_.reset();
  copy_.clear();
}

void Query::stopWatching() {
  for (OpenTables::WatchId id : watches_) OpenTables::instance().unwatch(id);
  watches_.clear();
}

// Only the source changes, not the place: after three rows delivered, the current row is copy_[2]
// and readNext goes on to copy_[3].
void Query::takeFixedCopy() {
  // The table is still as it was when the query opened: read the result whole.
  auto result = openResult(nullptr);
  copy_.clear();
  while (result->next()) {
    copy_.emplace_back();
    copyRow(*result, copy_.back());
  }
  // Let go only when the copy is complete; if reading fails, the query still has its stream and
  // its watches.
  result_.reset();
  stopWatching();
}

void Query::copyRow(const sql::RowSource& from, std::vector<Variant>& to) {
  to.resize(from.columns().size());
  for (std::size_t i = 0; i < to.size(); ++i) to[i] = from.value(i);
}

bool Query::readFirst(std::vector<Variant>& row) {
  rowsRead_ = 0;
  if (result_) {
    // A fresh result already stands before its first row. Any other is rewound, or opened again if
    // it cannot be.
    if (!resultFresh_ && !result_->rewind()) result_ = openResult(nullptr);
    resultFresh_ = false;
    resultPastEnd_ = false;
  }
  return readNext(row);
}

// The row's columns are read only when a field asks for them (loadColumn).
bool Query::readNext(std::vector<Variant>&) {
  if (result_) {
    resultFresh_ = false;
    if (!result_->next()) {
      // rowsRead_ is not raised here, so it still numbers the last row delivered, which stays
      // current.
      resultPastEnd_ = true;
      return false;
    }
  } else if (rowsRead_ >= copy_.size()) {
    return false;
  }
  deferAllColumns();
  ++rowsRead_;
  return true;
}

void Query::loadColumn(std::size_t column, Variant& into) {
  if (!result_) {
    // rowsRead_ counts the current row too, hence the one less.
    into = copy_[rowsRead_ - 1][column];
    return;
  }
  if (resultPastEnd_) standOnCurrentRowAgain();
  into = result_->value(column);
}

// The last row stays current after the result ended, but a forward result
// has left it: a field of it read then is found by reading the result afresh.
void Query::standOnCurrentRowAgain() {
  result_ = openResult(nullptr);
  // With five rows delivered, five steps stand on the fifth again.
  for (std::size_t row = 0; row < rowsRead_; ++row)
    if (!result_->next()) throw DatabaseError("The result of the query changed while it was read");
  resultPastEnd_ = false;
}

std::int64_t Query::countRecords() {
  if (!result_) return static_cast<std::int64_t>(copy_.size());
  // Counted on a result of its own, read to its end, so the current row does not move.
  auto result = openResult(nullptr);
  std::int64_t count = 0;
  while (result->next()) ++count;
  return count;
}

}  // namespace dorven::tables
