#pragma once
// What tables and queries have in common: open and close, a current record
// moved by first and next, the fields of that record by name (ignoring case),
// persistent field definitions bound at open, and calculated fields filled by
// a handler each time a record is read.
//
// Binding: with persistent definitions the dataset's fields are exactly those
// definitions (in their order) followed by the calculated fields; each binds to
// the source field of the same name, and open fails with FieldDefinitionError
// "Field 'X' not found", "Type mismatch for field 'X', expecting: T actual: U"
// or "Size mismatch for field 'X', expecting: N actual: M" (equivalences in
// FieldType.h). Without definitions the fields are the source's.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Field.h"

namespace dorven::tables {

class Dataset {
 public:
  using CalcFieldsHandler = std::function<void(Dataset&)>;

  Dataset() = default;
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // Persistent definitions; changed only while closed.
  void setFieldDefs(std::vector<FieldDef> defs);
  void setCalculatedFields(std::vector<FieldDef> defs);
  void setOnCalcFields(CalcFieldsHandler handler);
  const std::vector<FieldDef>& fieldDefs() const { return defs_; }

  // Opens at the first record. Throws FieldDefinitionError when a definition
  // does not bind, and what the source throws.
  void open();
  void close();
  bool active() const { return active_; }
  // Differs at every open of any dataset in this program, so that whoever
  // keeps what it read can tell a reopened dataset. REQUIRES: active.
  std::uint64_t openNumber() const {
    assert(active_);
    return openNumber_;
  }

  void first();
  // Moves to the next record; at the last one, eof becomes true and the last
  // record stays current.
  void next();
  bool eof() const { return !active_ || eof_; }
  // Records of the dataset (a master-linked table: those of the master's row).
  std::int64_t recordCount();

  // A column of the dataset's source, as the engine would store it.
  struct Column {
    std::string name;
    FieldType type;
    int size;  // of a text, else 0
    engine::FieldKind kind;
    int sizeByte;  // as in a table's field array
  };
  // The source's columns. REQUIRES: active.
  const std::vector<Column>& columns() const {
    assert(active_);
    return columns_;
  }
  // The source column a data field reads. REQUIRES: !field.calculated().
  std::size_t columnOf(const Field& field) const {
    assert(!field.calculated());
    return field.slot_;
  }

  // The fields in order. REQUIRES: active.
  const std::vector<std::unique_ptr<Field>>& fields() const {
    assert(active_);
    return fields_;
  }
  // Throws FieldDefinitionError "Field 'X' not found" (also when closed).
  Field& fieldByName(std::string_view name);
  Field* findField(std::string_view name);

 protected:
  enum class State { Inactive, Browse, Edit, Insert };

  // The source's columns; the source stands before its first record.
  virtual std::vector<Column> openSource() = 0;
  virtual void closeSource() = 0;
  // Fill `row` (one value per column) with the first or next record; false when there is none.
  virtual bool readFirst(std::vector<Variant>& row) = 0;
  virtual bool readNext(std::vector<Variant>& row) = 0;
  virtual std::int64_t countRecords() = 0;
  // A master this dataset is linked to moved to another record, or went away.
  virtual void masterMoved() {}
  virtual void masterGone() {}

  // While readFirst or readNext fills a row: the column is left out of it,
  // to be read by loadColumn only when a field of the record asks for it.
  void deferColumn(std::size_t column) { incoming_[column] = 1; }
  void deferAllColumns() { std::fill(incoming_.begin(), incoming_.end(), 1); }
  void undeferColumn(std::size_t column) { incoming_[column] = 0; }
  // While readFirst or readNext fills a row: the record read is the current
  // one, left as it is (`row` untouched, its deferred columns still deferred).
  void keepCurrentRecord() { incoming_ = deferred_; }
  // Reads the current record's column that the subclass deferred.
  virtual void loadColumn(std::size_t column, Variant& into);
  // Reads every deferred column of the current record, as writing it needs.
  void loadDeferred();

  State state() const { return state_; }
  void setState(State state) { state_ = state; }
  // The current record's stored values, one per source column.
  std::vector<Variant>& row() { return row_; }
  bool hasRecord() const { return hasRecord_; }
  // After a subclass changed the current record itself (append, post, delete),
  // every column of the row set.
  void recordChanged(bool hasRecord, bool eof);
  // After a subclass wrote a new record and made it current, every column
  // deferred.
  void recordWritten();

  static void linkDetail(Dataset& master, Dataset& detail);
  static void unlinkDetail(Dataset& master, Dataset& detail);

 private:
  friend class Field;
  // A record loop asks for values field by field: a value at hand is returned
  // here, anything else (a blank, a calculated or deferred value) out of line.
  const Variant& fieldValue(const Field& field) {
    if (active_ && hasRecord_ && !field.calculated_ && !deferred_[field.slot_]) return row_[field.slot_];
    return fieldValueOtherwise(field);
  }
  const Variant& fieldValueOtherwise(const Field& field);
  void setFieldValue(Field& field, const Variant& value);
  void bindFields();
  void calculate();
  void afterMove();

  std::vector<FieldDef> defs_;
  std::vector<FieldDef> calculatedDefs_;
  CalcFieldsHandler onCalcFields_;

  bool active_ = false;
  std::uint64_t openNumber_ = 0;
  bool eof_ = true;
  bool hasRecord_ = false;
  bool calculating_ = false;
  State state_ = State::Inactive;
  std::vector<Column> columns_;
  std::vector<std::unique_ptr<Field>> fields_;
  // The names found since the fields were made, as the caller spelt them,
  // each with the first field of that name, in a slot chosen by the spelling:
  // a record loop asks for the same few names every record, and an exact
  // match needs no comparison without regard to case.
  struct FoundName {
    std::uint64_t head = 0;  // its first eight bytes, or all of a shorter one (Dataset.cpp)
    std::string spelt;
    Field* field = nullptr;  // none: the slot is empty
  };
  static constexpr std::size_t kFoundNameSlots = 64;
  std::array<FoundName, kFoundNameSlots> foundNames_;
  void forgetFields();
  std::vector<Variant> row_;
  std::vector<Variant> spareRow_;  // next reads into it
  std::vector<char> deferred_;     // per column of row_: not read yet (loadColumn)
  std::vector<char> incoming_;     // the same for the row being read
  std::vector<Variant> calculated_;
  std::vector<Dataset*> details_;
  std::vector<Dataset*> masters_;
};

inline const Variant& Field::value() const { return dataset_.fieldValue(*this); }

}  // namespace dorven::tables
