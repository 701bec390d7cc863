#pragma once
// Moving the records of a source dataset (table or query) into a destination
// table, fields matched by position. Values go across as stored: an
// auto-increment value is copied and raises the destination's counter to it.
//
//   Copy         creates the destination from the source's fields (no index,
//                no validity checks), replacing any table of that name, then
//                appends; TableInUseError while that table is open elsewhere.
//   Append       appends every source record.
//   AppendUpdate replaces the destination record with the same key (its
//                leading key fields), else appends; without a key, appends.
//   Delete       deletes the destination records whose key matches a source
//                record; without a key, those equal to a source record in every field.
//
// AppendUpdate and Delete read the destination once, holding its keys (or the
// doomed records' values) in memory, and Delete removes its records in one
// pass over the table's blocks: their cost grows with the tables' sizes, not
// with their product.
//
// The source is read from its first record; it is opened for the move when
// closed and closed again after. The destination is left closed. Throws what
// opening, reading and writing throw; records moved before a failure stay.

#include <cstdint>

#include "tables/Dataset.h"
#include "tables/Table.h"

namespace dorven::tables {

enum class BatchMode { Copy, Append, AppendUpdate, Delete };

class BatchMove {
 public:
  BatchMove(Dataset& source, Table& destination, BatchMode mode) : source_(&source), destination_(&destination), mode_(mode) {}

  BatchMode mode() const { return mode_; }
  void setMode(BatchMode mode) { mode_ = mode; }
  void setSource(Dataset& source) { source_ = &source; }
  void setDestination(Table& destination) { destination_ = &destination; }

  void execute();
  // Records appended, replaced or deleted by the last execute.
  std::int64_t movedCount() const { return moved_; }

 private:
  void createDestination();
  void append(bool update);
  void remove();

  Dataset* source_;
  Table* destination_;
  BatchMode mode_;
  std::int64_t moved_ = 0;
};

}  // namespace dorven::tables
