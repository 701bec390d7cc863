/*
 * Reads one table through a reader and a cursor, and writes it through a writer made at the first
 * change. position_ is the current record's number, counted from 0; a write only marks reader and
 * cursor stale, and the next read reopens the reader and seeks from that number. A write by
 * another object sets changed_, which also drops the writer. Under a master, records come from an
 * index sorted by value, nextMatch_ to endMatch_ being the run still to be shown. Columns of a
 * fetched row mostly wait in recordBytes_ until loadColumn is asked for them.
 */
#include "tables/Table.h"

#include <algorithm>

#include "engine/Errors.h"
#include "engine/FamilyRewrite.h"
#include "platform/AsciiCase.h"
#include "tables/DatabaseError.h"
#include "tables/OpenTables.h"
#include "tables/TextConversionFailure.h"

namespace dorven::tables {

Table::Table(Database& database, std::string tableName) : database_(&database), tableName_(std::move(tableName)) {}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // Nowhere to report from a destructor: close a table that was written before destroying it.
  }
  if (master_ != nullptr) unlinkDetail(*master_, *this);
}

void Table::requireClosed(const char* what) const {
  if (active()) throw DatabaseError(std::string("Cannot change the ") + what + " of an open table");
}

void Table::setDatabase(Database& database) {
  requireClosed("database");
  database_ = &database;
}

void Table::setTableName(std::string tableName) {
  requireClosed("table name");
  tableName_ = std::move(tableName);
}

void Table::setExclusive(bool exclusive) {
  requireClosed("sharing mode");
  exclusive_ = exclusive;
}

void Table::setMasterLink(Dataset& master, std::string masterField, std::string indexField) {
  requireClosed("master link");
  // An earlier link is taken back first, so only one master moves this table.
  if (master_ != nullptr) unlinkDetail(*master_, *this);
  master_ = &master;
  masterField_ = std::move(masterField);
  indexField_ = std::move(indexField);
  linkDetail(master, *this);
}

std::vector<Dataset::Column> Table::openSource() {
  if (tableName_.empty()) throw DatabaseError("No table name given");
  if (!database_->connected()) database_->connect();
  std::filesystem::path file = database_->tableFile(tableName_);
  OpenTables& opens = OpenTables::instance();
  // Recovery runs only while no object of this program has the table open, and before the reader
  // is made, so that the reader takes in the recovered files.
  if (!opens.isOpen(file))
    engine::recoverFamily(database_->storage(), file.parent_path(), file.stem().string());
  opens.acquire(file, exclusive_);
  // The open is recorded but file_ is still empty, so closeSource would not release it. A failure
  // has to give it back here, or the table would count as open from then on.
  try {
    reader_ = std::make_unique<engine::TableReader>(database_->storage(), file);
    toAnsi_.emplace(tableCodePage(reader_->header()), kAnsiCodePage);
    fromAnsi_.emplace(kAnsiCodePage, tableCodePage(reader_->header()));
  } catch (...) {
    reader_.reset();
    opens.release(file, exclusive_);
    throw;
  }
  file_ = file;
  tableId_ = opens.idOf(file_);
  changed_ = false;
  mayNotWait_ = fieldsThatMayNotWait(reader_->header(), *toAnsi_);
  // The watch runs before the file changes, too early to read the new content. It only sets a
  // mark, which the next read or write acts on.
  watch_ = opens.watch(file_, [this] { changed_ = true; });
  std::vector<Column> columns;
  for (const engine::FieldDescriptor& field : reader_->header().fields) {
    FieldType type = fieldTypeOf(field.kind);
    columns.push_back(Column{toAnsi_->convert(field.name), type, hasSize(type) ? field.size : 0, field.kind, field.sizeByte});
  }
  if (master_ != nullptr) {
    auto index = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
      return platform::lowerAscii(c.name) == platform::lowerAscii(indexField_);
    });
    if (index == columns.end()) {
      // file_ and the watch are set by now, so closeSource undoes the whole open before the throw.
      closeSource();
      throw FieldDefinitionError("Field '" + indexField_ + "' not found");
    }
    indexColumn_ = static_cast<std::size_t>(index - columns.begin());
  }
  return columns;
}

void Table::closeSource() {
  standsOnFirstMatch_ = false;
  if (watch_) OpenTables::instance().unwatch(*watch_);
  watch_.reset();
  cursor_.reset();
  cursorStale_ = false;
  readerStale_ = false;
  reader_.reset();
  toAnsi_.reset();
  fromAnsi_.reset();
  // Taken out now, so that the table holds no writer even if closing it throws.
  std::unique_ptr<engine::TableWriter> writer = std::move(writer_);
  // An empty file_ means that no open is recorded, so a second call releases nothing.
  if (!file_.empty()) OpenTables::instance().release(file_, exclusive_);
  file_.clear();
  // Last, once the table is closed whatever happens: the writer's held
  // changes reach the file here, and a failure to write them is the close's.
  if (writer)
    for (const std::string& warning : writer->close()) database_->warn(warning);
}

void Table::readColumn(std::vector<Variant>& row, std::size_t column, std::span<const std::uint8_t> record) {
  reader_->readValue(record, static_cast<int>(column), storedValue_);
  try {
    assignFromStored(row[column], storedValue_, reader_->header().fields[column].kind, *toAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, position_, columns()[column].name, error);
  }
}

// Without defer every column is converted now. With it, only the columns that mustReadAtOnce picks
// are converted, and the record's bytes are copied because the cursor will move on before the
// others are asked for.
void Table::decode(std::vector<Variant>& row, bool defer) {
  const auto& fields = reader_->header().fields;
  const std::span<const std::uint8_t> record = cursor_->record();
  row.resize(fields.size());
  if (!defer) {
    for (std::size_t i = 0; i < fields.size(); ++i) readColumn(row, i, record);
    return;
  }
  deferAllColumns();
  for (std::size_t i : mayNotWait_)
    if (mustReadAtOnce(fields[i], record)) {
      readColumn(row, i, record);
      undeferColumn(i);
    }
  // Last, once nothing can fail: the record the deferred columns come from.
  recordBytes_.assign(record.begin(), record.end());
  // Kept beside the bytes because position_ moves on before the next record is decoded, and an
  // error in a waiting column must name the record its bytes came from.
  bytesRecord_ = position_;
  readsAppended_ = false;
}

void Table::loadColumn(std::size_t column, Variant& into) {
  const engine::FieldDescriptor& field = reader_->header().fields[column];
  // After an append the values are still in memory, so no record is read from the file.
  if (readsAppended_) {
    assignFromStored(into, appendedValues_[column], field.kind, *toAnsi_);
    return;
  }
  reader_->readValue(recordBytes_, static_cast<int>(column), storedValue_);
  try {
    assignFromStored(into, storedValue_, field.kind, *toAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, bytesRecord_, columns()[column].name, error);
  }
}

// No value means no detail records: the master is closed, at its end, or null in the linked field.
// A field the master does not have is an error instead.
std::optional<Variant> Table::masterKey() {
  if (!master_->active() || master_->eof()) return std::nullopt;
  Field* field = master_->findField(masterField_);
  if (field == nullptr) throw FieldDefinitionError("Field '" + masterField_ + "' not found");
  if (field->isNull()) return std::nullopt;
  return field->value();
}

bool Table::readMatching(std::vector<Variant>& row, bool defer) {
  if (master_ != nullptr) return readNextMatch(row, defer);
  if (!cursor_->next()) return false;
  // Set before decode, which names this record if a text does not convert.
  position_ = cursor_->recordNumber();
  decode(row, defer);
  return true;
}

namespace {

// Orders index values so that values sameValue calls equal are neighbours:
// numbers of either kind together by value, every other kind apart.
int kindRank(const Variant& v) {
  // A float takes the rank of an integer, so 7 and 7.0 compare by number alone and become
  // neighbours.
  return v.kind() == sql::ValueKind::Float ? static_cast<int>(sql::ValueKind::Integer) : static_cast<int>(v.kind());
}

// Sorting and searching need a strict order, which a NaN would break. matchesSomething therefore
// keeps NaN out of both the index and the keys looked up.
bool valueBefore(const Variant& a, const Variant& b) {
  const int ra = kindRank(a), rb = kindRank(b);
  if (ra != rb) return ra < rb;
  switch (a.kind()) {
    case sql::ValueKind::Integer:
    case sql::ValueKind::Float: return a.asNumber() < b.asNumber();
    case sql::ValueKind::Text: return a.asText() < b.asText();
    case sql::ValueKind::Date: return a.asDate() < b.asDate();
    case sql::ValueKind::Logical: return a.asLogical() < b.asLogical();
    case sql::ValueKind::Null: break;
  }
  return false;
}

bool isNumber(const Variant& v) { return v.kind() == sql::ValueKind::Integer || v.kind() == sql::ValueKind::Float; }

// Null and NaN equal no master value.
bool matchesSomething(const Variant& v) {
  if (v.isNull()) return false;
  if (v.kind() == sql::ValueKind::Float || v.kind() == sql::ValueKind::Date) {
    const double d = v.kind() == sql::ValueKind::Float ? v.asNumber() : v.asDate();
    // False only for a NaN, which does not equal itself.
    return d == d;
  }
  return true;
}

}  // namespace

// Goes through the whole table once; later master moves only search the result, until reopenReader
// drops it.
void Table::buildMasterIndex() {
  masterIndex_.clear();
  const auto& field = reader_->header().fields[indexColumn_];
  for (engine::RecordCursor records = reader_->records(); records.next();) {
    Variant value;
    try {
      value = fromStored(reader_->value(records.record(), static_cast<int>(indexColumn_)), field.kind, *toAnsi_);
    } catch (const engine::TextConversionError& error) {
      throw textConversionIn(file_, records.recordNumber(), columns()[indexColumn_].name, error);
    }
    if (!matchesSomething(value)) continue;
    // Block and place in the block are kept so that the cursor can go straight to the record.
    masterIndex_.push_back(IndexedRecord{std::move(value), records.recordNumber(), records.blockNumber(),
                                         records.indexInBlock()});
  }
  // Stable, so records of equal value stay in table order. They are shown in that order, and
  // selectMatches relies on it to skip by record number.
  std::stable_sort(masterIndex_.begin(), masterIndex_.end(),
                   [](const IndexedRecord& a, const IndexedRecord& b) { return valueBefore(a.value, b.value); });
  // A plain array for faster searching, where masterNumbers_[i] belongs to masterIndex_[i]. One
  // value that is no number leaves it empty, and the search then uses masterIndex_.
  masterNumbers_.clear();
  if (std::all_of(masterIndex_.begin(), masterIndex_.end(), [](const IndexedRecord& r) { return isNumber(r.value); }))
    for (const IndexedRecord& r : masterIndex_) masterNumbers_.push_back(r.value.asNumber());
  masterIndexBuilt_ = true;
}

// Stands before the first record of the master's value numbered `fromRecord` or later.
void Table::selectMatches(std::uint32_t fromRecord) {
  // Begins with an empty run, which is also the answer for a missing, null or NaN key.
  nextMatch_ = endMatch_ = 0;
  if (!key_ || !matchesSomething(*key_)) return;
  if (!masterIndexBuilt_) buildMasterIndex();
  std::size_t first = 0, last = 0;
  // Both empty means that no record can match, and the search of an empty array gives an empty
  // run. Only a filled index without numbers needs the comparison by kind.
  if (!masterNumbers_.empty() || masterIndex_.empty()) {
    // Every value a number: only a number key can equal one, compared as valueBefore does.
    if (isNumber(*key_)) {
      const double key = key_->asNumber();
      // With the values 3, 3, 7, 7, 7, 39 and the key 7, first becomes 2 and last, one past the
      // run, 5.
      first = static_cast<std::size_t>(std::lower_bound(masterNumbers_.begin(), masterNumbers_.end(), key) -
                                       masterNumbers_.begin());
      last = static_cast<std::size_t>(std::upper_bound(masterNumbers_.begin() + static_cast<std::ptrdiff_t>(first),
                                                       masterNumbers_.end(), key) -
                                      masterNumbers_.begin());
    }
  } else {
    // Two comparisons, because lower_bound passes the record first and upper_bound the key first.
    auto before = [](const IndexedRecord& r, const Variant& v) { return valueBefore(r.value, v); };
    auto after = [](const Variant& v, const IndexedRecord& r) { return valueBefore(v, r.value); };
    auto from = std::lower_bound(masterIndex_.begin(), masterIndex_.end(), *key_, before);
    first = static_cast<std::size_t>(from - masterIndex_.begin());
    last = static_cast<std::size_t>(std::upper_bound(from, masterIndex_.end(), *key_, after) - masterIndex_.begin());
  }
  while (first != last && masterIndex_[first].recordNumber < fromRecord) ++first;
  // Record numbers rise within one value, so skipping from the front was enough: of the records 4,
  // 9 and 15, a fromRecord of 10 leaves 15.
  nextMatch_ = first;
  endMatch_ = last;
}

bool Table::readNextMatch(std::vector<Variant>& row, bool defer) {
  if (nextMatch_ == endMatch_) return false;
  const IndexedRecord& match = masterIndex_[nextMatch_++];
  position_ = match.recordNumber;
  cursor_->moveTo(match.block, match.indexInBlock, match.recordNumber);
  decode(row, defer);
  return true;
}

// Another object wrote the file: what our writer holds is out of date.
void Table::refreshIfChangedElsewhere() {
  if (!changed_) return;
  writer_.reset();
  reopenReader();
  changed_ = false;
}

void Table::refreshIfChanged() {
  refreshIfChangedElsewhere();
  // Reached with a stale reader only after this table's own writes, which keep the writer in use.
  if (readerStale_) reopenReader();
}

// The reader took the header at open; a new one sees the changes since (the
// engine flushes the writer for it).
void Table::reopenReader() {
  standsOnFirstMatch_ = false;
  cursor_.reset();
  // The entries hold record and block numbers of the old content, so they go with the old reader.
  masterIndex_.clear();
  masterNumbers_.clear();
  masterIndexBuilt_ = false;
  nextMatch_ = endMatch_ = 0;
  reader_ = std::make_unique<engine::TableReader>(database_->storage(), file_);
  // The run of matches is empty now as well, so readNext must seek from position_ before it reads
  // on.
  cursorStale_ = true;
  readerStale_ = false;
}

bool Table::readFirst(std::vector<Variant>& row) {
  if (master_ != nullptr && standsOnFirstMatch_ && !changed_ && !readerStale_ && !cursorStale_ && hasRecord()) {
    // The master moved to another row of the same value: the first record
    // of that value is current already, and nothing changed since it was read.
    std::optional<Variant> key = masterKey();
    // key_ is the value at the last full read, so equal keys mean the same run of records. A
    // missing key on either side takes the long way.
    if (key && key_ && *key == *key_) {
      keepCurrentRecord();
      return true;
    }
  }
  standsOnFirstMatch_ = false;
  refreshIfChanged();
  // Under a master the cursor moves straight to each record, and keeps its
  // block for the next master move.
  if (master_ == nullptr || !cursor_) cursor_.emplace(reader_->records());
  cursorStale_ = false;
  if (master_ != nullptr) {
    // Remembered for readNext, which goes on within this value until the next readFirst.
    key_ = masterKey();
    if (!key_) return false;
    selectMatches(0);
  }
  const bool found = readMatching(row, true);
  standsOnFirstMatch_ = found && master_ != nullptr;
  return found;
}

bool Table::readNext(std::vector<Variant>& row) {
  standsOnFirstMatch_ = false;
  if (master_ != nullptr && !key_) return false;
  refreshIfChanged();
  // After record 12 was written, 13 records lie before the place wanted, and the next read gives
  // record 13.
  if (cursorStale_) seekAfter(position_ + 1);
  return readMatching(row, true);
}

std::int64_t Table::countRecords() {
  refreshIfChanged();
  if (master_ == nullptr) return reader_->header().numRecords;
  // Counted through the index without moving: the current record stays.
  const std::optional<Variant> current = key_;
  const std::size_t next = nextMatch_, end = endMatch_;
  // Taken from the master as it stands now, which may be another value than the one being scanned;
  // key_ and the run are put back below.
  key_ = masterKey();
  selectMatches(0);
  const auto count = static_cast<std::int64_t>(endMatch_ - nextMatch_);
  key_ = current;
  nextMatch_ = next;
  endMatch_ = end;
  return count;
}

// Stands so that the next read gives the record numbered recordsBefore, or under a master the
// first match from that number on. Without a master it steps there record by record, so the cost
// grows with the position.
void Table::seekAfter(std::uint32_t recordsBefore) {
  standsOnFirstMatch_ = false;
  if (readerStale_) reopenReader();
  cursor_.emplace(reader_->records());
  cursorStale_ = false;
  if (master_ != nullptr) {
    selectMatches(recordsBefore);
    return;
  }
  // Stops early when the table has fewer records, and the next read then finds nothing.
  for (std::uint32_t i = 0; i < recordsBefore && cursor_->next(); ++i) {
  }
}

engine::TableWriter& Table::beginChange() {
  if (!active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
  // Must come before the notice below: that sets changed_ through our own watch and the mark is
  // then cleared, so a change by another object would go unseen.
  refreshIfChangedElsewhere();
  OpenTables::instance().aboutToChange(tableId_);
  changed_ = false;  // set by our own watch just now
  // Kept for later changes, until the close or until another object writes the table.
  if (!writer_) writer_ = std::make_unique<engine::TableWriter>(database_->storage(), file_);
  return *writer_;
}

void Table::endChange() {
  standsOnFirstMatch_ = false;
  OpenTables::instance().changed(tableId_);
  // Only marked here, so a run of appends does not reopen the reader for each record.
  readerStale_ = true;
  cursorStale_ = true;
}

std::vector<engine::Value> Table::storedValues(const std::vector<Variant>& values, std::uint32_t recordNumber) const {
  const auto& fields = reader_->header().fields;
  std::vector<engine::Value> stored(fields.size());
  // Declared outside the try so that the handler can name the column that failed.
  std::size_t i = 0;
  try {
    for (; i < fields.size() && i < values.size(); ++i)
      stored[i] = toStored(values[i], fields[i], columns()[i].name, *fromAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, recordNumber, columns()[i].name, error);
  }
  return stored;
}

void Table::appendRecord(const std::vector<std::optional<Variant>>& values) {
  if (!active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
  const std::vector<engine::FieldDescriptor>* fieldList = &reader_->header().fields;
  if (values.size() > fieldList->size())
    throw DatabaseError(std::to_string(values.size()) + " values for the " + std::to_string(fieldList->size()) +
                        " fields of " + file_.string());
  std::vector<engine::Value>& stored = appendBuffer_;
  // Every field starts null, so omitted values and null ones are stored alike.
  stored.assign(fieldList->size(), engine::Value());
  std::size_t i = 0;
  try {
    for (; i < values.size(); ++i)
      if (values[i] && !values[i]->isNull())
        stored[i] = toStored(*values[i], (*fieldList)[i], columns()[i].name, *fromAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, std::nullopt, columns()[i].name, error);
  }
  // Begun only when all values have converted: a value that fails leaves the table unwritten and
  // no watch run.
  engine::TableWriter& writer = beginChange();
  // Taken from the writer, because beginChange may have replaced the reader that fieldList points
  // into.
  const std::vector<engine::FieldDescriptor>& fields = writer.header().fields;
  position_ = writer.append(stored);
  // The caller left these fields null and the writer numbered them; its header holds the number
  // after the append, so the record in memory shows what was stored.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].kind == engine::FieldKind::AutoIncrement && engine::isNull(stored[i]))
      stored[i] = static_cast<std::int64_t>(writer.header().autoIncrement);
  endChange();
  setState(State::Browse);
  // Read back only when a field asks: most appends are never read.
  std::swap(appendedValues_, stored);
  // loadColumn now answers from memory, until decode next keeps the bytes of a record.
  readsAppended_ = true;
  recordWritten();
}

void Table::edit() {
  if (!active() || !hasRecord()) throw DatabaseError("No current record to edit");
  // post writes the whole row, so no column may still be waiting when the editing begins.
  loadDeferred();
  standsOnFirstMatch_ = false;  // the record in hand may no longer be the stored one
  setState(State::Edit);
}

void Table::post() {
  if (state() != State::Edit) throw DatabaseError("Dataset not in edit or insert mode");
  // Converted before the change begins, so a failure leaves the record as stored and the table in
  // edit state.
  std::vector<engine::Value> stored = storedValues(row(), position_);
  beginChange().update(position_, stored);
  endChange();
  setState(State::Browse);
  recordChanged(true, false);
}

void Table::cancel() {
  if (state() != State::Edit) return;
  setState(State::Browse);
  // position_ records lie before the current one, so the read that follows gives the stored record
  // itself again.
  seekAfter(position_);
  std::vector<Variant> row(columns().size());
  // Read into a row of its own, so a read that fails does not leave the current row half filled.
  if (readMatching(row, false)) this->row() = std::move(row);
  recordChanged(hasRecord(), eof());
}

void Table::deleteRecord() {
  if (!active() || !hasRecord()) throw DatabaseError("No current record to delete");
  beginChange().remove(position_);
  endChange();
  setState(State::Browse);
  // The records after a removed one move up: once record 5 is gone, the former 6 is number 5 and
  // becomes current. After the last record nothing is found and the table is at its end.
  seekAfter(position_);
  std::vector<Variant> row(columns().size());
  bool found = readMatching(row, false);
  if (found) this->row() = std::move(row);
  recordChanged(found, !found);
}

// Numbers are gathered first and removed together, since a removal during the scan would shift
// those after it. isDoomed gets no argument and judges the current record; under a master only the
// records of its present value are looked at.
std::int64_t Table::deleteRecords(const std::function<bool()>& isDoomed) {
  if (!active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
  std::vector<std::uint32_t> doomed;
  for (first(); !eof(); next())
    if (isDoomed()) doomed.push_back(position_);
  // With nothing to remove, no writer is made and no watch runs.
  if (!doomed.empty()) {
    // A master's records come ordered by value; the writer takes table order.
    std::sort(doomed.begin(), doomed.end());
    beginChange().removeRecords(doomed);
    endChange();
  }
  setState(State::Browse);
  first();
  return static_cast<std::int64_t>(doomed.size());
}

// position_ and the state stay as they are, so a scan can replace records and go on after its own:
// endChange makes the next read seek from position_.
void Table::replaceRecord(std::uint32_t recordNumber, const std::vector<Variant>& values) {
  if (!active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
  const auto& fields = reader_->header().fields;
  if (values.size() > fields.size())
    throw DatabaseError(std::to_string(values.size()) + " values for the " + std::to_string(fields.size()) +
                        " fields of " + file_.string());
  std::vector<engine::Value> stored = storedValues(values, recordNumber);
  // storedValues gives every field a value, null where none was passed; without the cut those
  // nulls would go to updateLeading too.
  stored.resize(values.size());  // only the fields given change
  beginChange().updateLeading(recordNumber, stored);
  endChange();
}

// Goes back to the first match through readFirst. A closed table has nothing to do, as it takes
// the master's value when it is first read.
void Table::masterMoved() {
  if (active()) first();
}

// With the pointer cleared, neither the destructor nor setMasterLink unlinks from a master that is
// gone.
void Table::masterGone() { master_ = nullptr; }

}  // namespace dorven::tables
