#pragma once
// A parsed local SQL statement: a single-table SELECT or an ALTER TABLE.
// Parsing gives this description only; evaluation binds it to a row source.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tables/sql/ColumnKind.h"
#include "tables/sql/SqlError.h"
#include "tables/sql/Value.h"

namespace dorven::tables::sql {

enum class CompareOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
enum class TrimSide { Both, Leading, Trailing };

struct Expression {
  enum class Type {
    Literal,     // literal
    Parameter,   // name; slot indexes SelectStatement::parameterNames
    Column,      // name, qualifier (may be empty); slot counts the column references
    Upper,       // operands[0]
    Trim,        // side, trimChar, operands[0]
    Comparison,  // op, operands[0] and [1]
    And          // operands[0] and [1]
  };

  Type type = Type::Literal;
  SourcePosition position;
  Value literal;
  std::string name;
  std::string qualifier;
  std::size_t slot = 0;
  CompareOp op = CompareOp::Equal;
  TrimSide side = TrimSide::Both;
  char trimChar = ' ';
  std::vector<std::unique_ptr<Expression>> operands;

  bool isCondition() const { return type == Type::Comparison || type == Type::And; }
};

struct SelectItem {
  std::unique_ptr<Expression> expression;
  std::string alias;  // empty without AS
};

struct SelectStatement {
  bool distinct = false;
  bool allColumns = false;  // SELECT *
  std::vector<SelectItem> items;
  std::string tableName;
  SourcePosition tablePosition;
  std::unique_ptr<Expression> where;  // null without WHERE
  std::size_t columnReferences = 0;
  // Distinct parameter names in order of first use, as first written.
  std::vector<std::string> parameterNames;
};

// ALTER TABLE column type: `size` is a text's or bytes' length, a blob's
// leader size or a numeric's precision; `scale` a numeric's decimals.
struct ColumnType {
  ColumnKind kind = ColumnKind::Text;
  int size = 0;
  int scale = 0;

  bool operator==(const ColumnType&) const = default;
};

struct AddColumn {
  std::string name;
  ColumnType type;

  bool operator==(const AddColumn&) const = default;
};

struct DropColumn {
  std::string name;

  bool operator==(const DropColumn&) const = default;
};

using AlterAction = std::variant<AddColumn, DropColumn>;

struct AlterTableStatement {
  std::string tableName;
  std::vector<AlterAction> actions;  // in the order written
};

using Statement = std::variant<SelectStatement, AlterTableStatement>;

}  // namespace dorven::tables::sql
