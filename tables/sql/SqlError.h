#pragma once
// Failures of the local SQL. SqlError: the statement text is outside the
// subset or does not fit the tables (carries the 1-based line and column of
// the offending token). QueryError: the caller misused a query (a parameter
// the statement does not have, opening a statement that has no rows).

#include <stdexcept>
#include <string>

namespace dorven::tables::sql {

struct SourcePosition {
  int line = 1;    // 1-based
  int column = 1;  // 1-based, a tab counts as one column

  bool operator==(const SourcePosition&) const = default;
};

class SqlError : public std::runtime_error {
 public:
  SqlError(SourcePosition position, const std::string& problem);
  SourcePosition position() const { return position_; }
  const std::string& problem() const { return problem_; }

 private:
  SourcePosition position_;
  std::string problem_;
};

class QueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dorven::tables::sql
