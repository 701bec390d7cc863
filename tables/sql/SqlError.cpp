/*
 * Puts line, column and problem into the what() text, and keeps position and problem apart for the
 * accessors.
 */
#include "tables/sql/SqlError.h"

namespace dorven::tables::sql {

SqlError::SqlError(SourcePosition position, const std::string& problem)
    : std::runtime_error("SQL error at line " + std::to_string(position.line) + ", column " +
                         std::to_string(position.column) + ": " + problem),
      position_(position),
      problem_(problem) {}

}  // namespace dorven::tables::sql
