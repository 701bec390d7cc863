#pragma once
// A table of a database, named by its file name ("PEOPLE.DB", "People.db" or
// "people": matched without regard to case, ".db" when no extension), read in
// table order. Opened shared or exclusive: an exclusive open fails with
// TableInUseError while another open of the same table exists in the program,
// and any open fails while an exclusive one does (open queries do not count).
// Texts read in code page 1252 whatever the table's code page.
//
// Master link: with a master dataset, a master field and an index field, the
// table shows only its records whose index field equals the master field in
// the master's current record; none when the master has no current record.
// The records are found through a lookup of the index field built once per
// state of the table, so a master move reads no more than its records.
//
// Writing goes through one engine writer kept for the open table, after any
// open query reading the table has taken its fixed copy (Query.h). The writer
// holds its changes until the table closes or anything in this program opens
// the file (engine/TableWriter.h), so every reader sees them; close throws
// what writing them throws (the table is closed all the same). Another open
// table object on the same file sees the change from its next move on (first
// reads the table afresh; next goes on after the record it stood on).
//
// Open throws engine::NotFoundError naming the file for a missing table,
// FolderNotFoundError for a missing folder, the engine's errors for a damaged
// file, and FieldDefinitionError when a persistent definition does not bind.

#include <cassert>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/CodePage.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "tables/Database.h"
#include "tables/Dataset.h"
#include "tables/OpenTables.h"

namespace dorven::tables {

class Table : public Dataset {
 public:
  explicit Table(Database& database, std::string tableName = {});
  ~Table() override;

  Database& database() const { return *database_; }
  void setDatabase(Database& database);
  const std::string& tableName() const { return tableName_; }
  // Changed only while closed.
  void setTableName(std::string tableName);
  bool exclusive() const { return exclusive_; }
  void setExclusive(bool exclusive);

  void setMasterLink(Dataset& master, std::string masterField, std::string indexField);

  // Appends a record: `values` in the table's field order; a value left out
  // (nullopt, or past the end of the list) leaves the field as a new record
  // has it, so an auto-increment field is numbered; a null blanks the field;
  // any other is converted to its field's kind. The new record becomes
  // current and may be edited and posted. Throws FieldValueError naming the
  // field for a value it cannot hold (nothing is written then).
  void appendRecord(const std::vector<std::optional<Variant>>& values);
  // Starts editing the current record. Throws DatabaseError without one.
  void edit();
  // Writes the record being edited; a blank auto-increment keeps its number.
  void post();
  void cancel();
  // Deletes the current record; the one after it becomes current, or, when
  // there is none, the table stands at its end with no current record.
  void deleteRecord();
  // Deletes, in one pass, every record the table shows for which `isDoomed`,
  // called with the table standing on that record, returns true; the table
  // then stands on its first record. Returns how many records were deleted.
  std::int64_t deleteRecords(const std::function<bool()>& isDoomed);
  // Writes `values` (in field order, converted as appendRecord does) over the
  // first fields of the record numbered `recordNumber`; the other fields keep
  // theirs, a null auto-increment keeps its number. The table does not move:
  // its next move reads the change. Throws FieldValueError as appendRecord does.
  void replaceRecord(std::uint32_t recordNumber, const std::vector<Variant>& values);
  // The current record's number in table order (0-based). REQUIRES: a current record.
  std::uint32_t recordNumber() const { return position_; }

  // The host file of the open table. REQUIRES: active.
  const std::filesystem::path& file() const {
    assert(active());
    return file_;
  }
  // The engine's header of the open table. REQUIRES: active.
  const engine::TableHeader& header() const {
    assert(active());
    return writer_ ? writer_->header() : reader_->header();
  }

 protected:
  std::vector<Column> openSource() override;
  void closeSource() override;
  bool readFirst(std::vector<Variant>& row) override;
  bool readNext(std::vector<Variant>& row) override;
  std::int64_t countRecords() override;
  void masterMoved() override;
  void masterGone() override;
  void loadColumn(std::size_t column, Variant& into) override;

 private:
  void requireClosed(const char* what) const;
  // `defer`: columns that can wait are read when a field asks (Dataset::deferColumn).
  bool readMatching(std::vector<Variant>& row, bool defer);
  bool readNextMatch(std::vector<Variant>& row, bool defer);
  void buildMasterIndex();
  void selectMatches(std::uint32_t fromRecord);
  void decode(std::vector<Variant>& row, bool defer);
  void readColumn(std::vector<Variant>& row, std::size_t column, std::span<const std::uint8_t> record);
  std::optional<Variant> masterKey();
  void seekAfter(std::uint32_t recordsBefore);
  void refreshIfChanged();
  void refreshIfChangedElsewhere();
  void reopenReader();
  engine::TableWriter& beginChange();
  void endChange();
  // The stored form of `values` for the record numbered `recordNumber`.
  std::vector<engine::Value> storedValues(const std::vector<Variant>& values, std::uint32_t recordNumber) const;

  Database* database_;
  std::string tableName_;
  bool exclusive_ = false;

  Dataset* master_ = nullptr;
  std::string masterField_;
  std::string indexField_;
  std::size_t indexColumn_ = 0;
  std::optional<Variant> key_;  // the master's value while positioned under a master
  // Under a master: every record's index field value, ordered by value, then
  // table order; built at the first move after the reader (re)opened.
  struct IndexedRecord {
    Variant value;
    std::uint32_t recordNumber;
    std::uint16_t block;
    int indexInBlock;
  };
  std::vector<IndexedRecord> masterIndex_;
  // The same values as numbers, when every one is: searched without comparing kinds.
  std::vector<double> masterNumbers_;
  bool masterIndexBuilt_ = false;
  std::size_t nextMatch_ = 0;  // the master's records still to read: [nextMatch_, endMatch_)
  bool standsOnFirstMatch_ = false;  // on the master's first record, as first read
  std::size_t endMatch_ = 0;
  // The current record as stored, for its deferred columns; its number. Or,
  // when the current record is the one just appended, its values.
  std::vector<std::uint8_t> recordBytes_;
  std::uint32_t bytesRecord_ = 0;
  std::vector<engine::Value> appendedValues_;
  bool readsAppended_ = false;
  engine::Value storedValue_;  // reused by loadColumn
  // The columns that may have to be read when the record is reached: blobs,
  // and texts when the table's code page is not the program's.
  std::vector<std::size_t> mayNotWait_;

  std::filesystem::path file_;
  std::unique_ptr<engine::TableReader> reader_;
  std::optional<engine::RecordCursor> cursor_;
  std::optional<engine::CodePageConverter> toAnsi_;
  std::optional<engine::CodePageConverter> fromAnsi_;
  std::unique_ptr<engine::TableWriter> writer_;
  std::uint32_t position_ = 0;  // the current record's number in table order
  bool cursorStale_ = false;    // the file changed since the cursor was made
  bool readerStale_ = false;    // written through writer_ since the reader opened
  bool changed_ = false;        // written through another object since the reader opened
  std::optional<OpenTables::WatchId> watch_;
  OpenTables::TableId tableId_ = 0;  // file_ in the registry
  std::vector<engine::Value> appendBuffer_;  // the next append encodes into it
};

}  // namespace dorven::tables
