#pragma once
// The table layouts of the readable schema file (templates/schema.txt): for
// each table and data version its fields in order and how many of them form
// the primary key. parseSchema throws SchemaError naming the source and line.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/TableCreation.h"

namespace dorven::templates {

// A schema text that cannot be read: carries where and what.
class SchemaError : public std::runtime_error {
 public:
  SchemaError(const std::string& source, int line, const std::string& what);
};

struct TableLayout {
  std::string name;
  std::vector<engine::FieldDefinition> fields;
  int keyFields = 0;  // the first keyFields fields form the primary key

  // The field's position, names compared without regard to ASCII case; -1 if absent.
  int fieldIndex(std::string_view fieldName) const;
};

class Schema {
 public:
  // The tables of data version 2 or 4, in the order the schema lists them.
  const std::vector<TableLayout>& tables(int version) const;
  // Throws SchemaError when the version has no such table (names without regard to case).
  const TableLayout& table(int version, std::string_view name) const;

 private:
  friend Schema parseSchema(std::string_view text, const std::string& source);
  Schema(std::vector<TableLayout> version2, std::vector<TableLayout> version4)
      : version2_(std::move(version2)), version4_(std::move(version4)) {}
  std::vector<TableLayout> version2_;
  std::vector<TableLayout> version4_;
};

// `source` names the text in error messages (usually its file name).
Schema parseSchema(std::string_view text, const std::string& source);

// The schema compiled into the program from templates/schema.txt.
const Schema& builtInSchema();

}  // namespace dorven::templates
