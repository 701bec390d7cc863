#pragma once
// A local SQL query on one database: the statement is parsed once when the
// query is made; parameters are set by name (ignoring case); a SELECT is
// opened over a SourceProvider as often as wanted, an ALTER TABLE is handed
// over as a description for the caller to carry out.
//
// An opened result is fixed: it reads from a RowSource that gives a stable
// view, and it keeps the parameter values it was opened with.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/sql/RowSource.h"
#include "tables/sql/Statement.h"

namespace dorven::tables::sql {

class Query {
 public:
  // Throws SqlError when the text is outside the local SQL subset (Parser.h).
  explicit Query(std::string_view text);

  bool isSelect() const;

  // The parameters of a SELECT, in order of first use, as first written.
  const std::vector<std::string>& parameterNames() const;

  // Throws QueryError when the statement has no parameter of that name.
  void setParameter(std::string_view name, Value value);

  // The result of a SELECT; see SelectCursor.h for its order and errors.
  // Throws QueryError for an ALTER TABLE.
  std::unique_ptr<RowSource> open(SourceProvider& provider) const;

  // Throws QueryError for a SELECT.
  const AlterTableStatement& alterTable() const;

 private:
  const SelectStatement* select() const;

  std::shared_ptr<const Statement> statement_;
  std::vector<std::optional<Value>> parameters_;
};

}  // namespace dorven::tables::sql
