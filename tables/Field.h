#pragma once
// One field of an open dataset: its name, data type and size, and the value it
// has in the dataset's current record, read and set the classic way. A blank
// reads as 0, 0.0, false or "" and only isNull tells it apart; with no current
// record every read gives blank. A field lives as long as its dataset stays open.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "tables/FieldType.h"
#include "tables/FieldValue.h"

namespace dorven::tables {

class Dataset;

// A field definition: name, data type and size (a text's length, else 0).
struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;
};

class Field {
 public:
  Field(Dataset& dataset, FieldDef def, bool calculated, std::size_t slot);

  const std::string& fieldName() const { return def_.name; }
  FieldType dataType() const { return def_.type; }
  int size() const { return def_.size; }
  bool calculated() const { return calculated_; }

  bool isNull() const { return value().isNull(); }
  std::string asString() const;
  std::int64_t asInteger() const;
  double asFloat() const;
  DateTime asDateTime() const;
  bool asBoolean() const;
  // The value itself; null for a blank. Inline, in Dataset.h.
  const Variant& value() const;

  // Sets the value in the current record, converted to the field's type.
  // REQUIRES: the dataset is being edited or appended to (a calculated field:
  // its dataset's calculated-fields handler is running). Throws
  // FieldValueError naming the field for a value it cannot hold (a text longer
  // than the field, ...), DatabaseError when the dataset is not being edited.
  void setValue(const Variant& value);
  void clear() { setValue(Variant()); }

 private:
  friend class Dataset;
  Dataset& dataset_;
  FieldDef def_;
  bool calculated_;
  std::size_t slot_;  // in the dataset's record, or among its calculated values
};

}  // namespace dorven::tables
