/*
 * Builds a SELECT result as a chain of row sources. FilterCursor wraps the table's source,
 * resolves names and parameters when it is made, then filters and computes row by row. For
 * DISTINCT, a DistinctCursor drains that cursor while it is being made and afterwards serves its
 * own sorted rows.
 */
#include "tables/sql/SelectCursor.h"

#include <algorithm>
#include <cassert>
#include <set>

#include "tables/sql/Evaluation.h"

namespace dorven::tables::sql {

namespace {

// Used for computed columns only; a plain column copies its source ColumnInfo, so a Money column
// stays Money and does not become Number.
ColumnKind columnKindOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer: return ColumnKind::Integer;
    case ValueKind::Float: return ColumnKind::Number;
    case ValueKind::Date: return ColumnKind::Date;
    case ValueKind::Logical: return ColumnKind::Logical;
    default: return ColumnKind::Text;
  }
}

// The text size of a result column: that of the column it is made from, or
// of the literal text.
int sizeOf(const Expression& e, const std::vector<ColumnInfo>& columns, const Binding& binding) {
  switch (e.type) {
    // Reads the index that bindExpression resolved, so the expression must be bound before its
    // size is asked for.
    case Expression::Type::Column: return columns[binding.columnIndex[e.slot]].size;
    case Expression::Type::Upper:
    // Neither function makes a text longer, so the operand's size is enough: TRIM over a column of
    // size 15 gives 15.
    case Expression::Type::Trim: return sizeOf(*e.operands[0], columns, binding);
    case Expression::Type::Literal:
      return e.literal.kind() == ValueKind::Text ? static_cast<int>(e.literal.asText().size()) : 0;
    default: return 0;
  }
}

// Streams the matching rows of one table and holds no more than the current one. It keeps the
// default rewind(), so starting over means opening the result anew.
class FilterCursor : public RowSource {
 public:
  FilterCursor(std::shared_ptr<const SelectStatement> statement, std::unique_ptr<RowSource> source,
               const std::vector<std::optional<Value>>& parameters)
      : statement_(std::move(statement)), source_(std::move(source)) {
    // Both lists get their full length before binding, as column references are looked up by slot
    // number.
    binding_.columnIndex.resize(statement_->columnReferences);
    binding_.parameters.resize(statement_->parameterNames.size());
    const std::vector<ColumnInfo>& sourceColumns = source_->columns();
    if (statement_->allColumns) columns_ = sourceColumns;
    for (std::size_t i = 0; i < statement_->items.size(); ++i) {
      const SelectItem& item = statement_->items[i];
      const Expression& e = *item.expression;
      ValueKind kind = bindExpression(e, sourceColumns, parameters, binding_);
      ColumnInfo column;
      if (e.type == Expression::Type::Column)
        column = sourceColumns[binding_.columnIndex[e.slot]];
      else
        column = ColumnInfo{"COLUMN" + std::to_string(i + 1), columnKindOf(kind),
                            sizeOf(e, sourceColumns, binding_)};
      // Comes last so that an alias replaces either the source name or the generated COLUMN name.
      if (!item.alias.empty()) column.name = item.alias;
      columns_.push_back(std::move(column));
    }
    // Bound here and not at the first row, so a wrong name or kind in the condition fails at open
    // even when the table is empty.
    if (statement_->where) bindExpression(*statement_->where, sourceColumns, parameters, binding_);
    // For SELECT * these values stay unset; the length then serves only the check in value().
    row_.resize(columns_.size());
  }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  bool next() override {
    while (source_->next()) {
      if (statement_->where && !holdsFor(*statement_->where, *source_, binding_))
        continue;
      // Computed once per matching row and stored, so value() can return a reference that holds
      // until the next call of next().
      if (!statement_->allColumns)
        for (std::size_t i = 0; i < row_.size(); ++i)
          row_[i] = evaluate(*statement_->items[i].expression, *source_, binding_);
      return true;
    }
    return false;
  }

  // All columns are the source's own, read only when asked for.
  const Value& value(std::size_t column) const override {
    assert(column < row_.size());
    return statement_->allColumns ? source_->value(column) : row_[column];
  }

 private:
  std::shared_ptr<const SelectStatement> statement_;
  std::unique_ptr<RowSource> source_;
  Binding binding_;
  std::vector<ColumnInfo> columns_;
  std::vector<Value> row_;
};

// Owns its rows outright: the source is released once the constructor ends, which is why rewind()
// needs no new reading.
class DistinctCursor : public RowSource {
 public:
  // The rows in order, each once: of equal rows, the first read. Only rows
  // not seen before are kept while reading, so a long table of few distinct
  // values costs a few comparisons a row.
  explicit DistinctCursor(std::unique_ptr<RowSource> rows) : columns_(rows->columns()) {
    // This order also decides what counts as a repeat: rows where neither comes before the other
    // are equal, so two nulls, or two times on one day, fall together.
    auto before = [](const std::vector<Value>& a, const std::vector<Value>& b) { return compareRows(a, b) < 0; };
    std::set<std::vector<Value>, decltype(before)> kept(before);
    std::vector<Value> row(columns_.size());
    while (rows->next()) {
      for (std::size_t i = 0; i < columns_.size(); ++i) row[i] = rows->value(i);
      kept.insert(row);
    }
    rows_.assign(kept.begin(), kept.end());
  }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  bool rewind() override {
    consumed_ = 0;
    return true;
  }

  bool next() override {
    // The count stops at the end, so further calls keep returning false.
    if (consumed_ == rows_.size()) return false;
    ++consumed_;
    return true;
  }

  const Value& value(std::size_t column) const override {
    assert(consumed_ > 0 && column < rows_[consumed_ - 1].size());
    return rows_[consumed_ - 1][column];
  }

 private:
  static int compareRows(const std::vector<Value>& a, const std::vector<Value>& b) {
    // The first column that differs decides, so ("a", 2) comes before ("b", 1). Both rows must
    // have the same length.
    for (std::size_t i = 0; i < a.size(); ++i)
      if (int order = compareValues(a[i], b[i])) return order;
    return 0;
  }

  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t consumed_ = 0;  // rows handed out; the current one is the last
};

}  // namespace

std::unique_ptr<RowSource> openSelect(std::shared_ptr<const SelectStatement> statement,
                                      SourceProvider& provider,
                                      const std::vector<std::optional<Value>>& parameters) {
  // Read before the statement is moved into the FilterCursor below, after which the pointer is
  // empty; the table name is taken before the move too.
  bool distinct = statement->distinct;
  std::unique_ptr<RowSource> source = provider.open(statement->tableName);
  auto rows = std::make_unique<FilterCursor>(std::move(statement), std::move(source), parameters);
  if (distinct) return std::make_unique<DistinctCursor>(std::move(rows));
  return rows;
}

}  // namespace dorven::tables::sql
