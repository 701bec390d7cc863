/*
 * Keeps the current row of a dataset and gives access to it through fields, while the source hooks
 * (openSource, readFirst, readNext, loadColumn) supply the data. Opening binds fields to columns
 * and moves to the first record; a successful move recalculates the calculated fields and then
 * tells the detail datasets. A column may be deferred: its flag is set and its value is loaded
 * when first asked for. Stored and calculated values live in two arrays, and a field's slot
 * indexes one or the other.
 */
#include "tables/Dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/AsciiCase.h"
#include "tables/DatabaseError.h"

namespace dorven::tables {

namespace {

bool sameName(std::string_view a, std::string_view b) { return platform::equalIgnoringAsciiCase(a, b); }

std::string fieldNotFound(std::string_view name) { return "Field '" + std::string(name) + "' not found"; }

// A number made of a name's first eight bytes, or of all the bytes of a
// shorter name: with the size, it tells apart any two names of up to eight.
std::uint64_t headOf(std::string_view name) {
  const char* bytes = name.data();
  const std::size_t size = name.size();
  if (size >= 8) {
    std::uint64_t head;
    std::memcpy(&head, bytes, sizeof head);
    return head;
  }
  if (size >= 4) {
    // For the five bytes "keyno" these are "keyn" and "eyno".
    std::uint32_t first, last;  // overlapping: together every byte
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + size - 4, sizeof last);
    return first | (std::uint64_t{last} << 32);
  }
  // The bytes below are indexed from 0 and size - 1, so an empty name must leave first.
  if (size == 0) return 0;
  auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<std::uint8_t>(bytes[i])}; };
  // Covers sizes 1 to 3: two bytes give positions 0, 1, 1, and three give 0, 1, 2.
  return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Spreads spellings over the slots of the names found.
std::size_t spread(std::uint64_t head, std::size_t size) {
  return static_cast<std::size_t>(((head ^ size) * 0x9E3779B97F4A7C15ULL) >> 32);
}

}  // namespace

// Removes the links in both directions, so linked datasets keep no pointer to this one. A detail
// loses the pointer before it is told.
Dataset::~Dataset() {
  for (Dataset* detail : details_) {
    std::erase(detail->masters_, this);
    detail->masterGone();
  }
  for (Dataset* master : masters_) std::erase(master->details_, this);
}

// Refused while open, because the fields and their slots were bound from the definitions at
// opening.
void Dataset::setFieldDefs(std::vector<FieldDef> defs) {
  if (active_) throw DatabaseError("Cannot change the field definitions of an open dataset");
  defs_ = std::move(defs);
}

void Dataset::setCalculatedFields(std::vector<FieldDef> defs) {
  if (active_) throw DatabaseError("Cannot change the field definitions of an open dataset");
  calculatedDefs_ = std::move(defs);
}

void Dataset::setOnCalcFields(CalcFieldsHandler handler) { onCalcFields_ = std::move(handler); }

void Dataset::open() {
  if (active_) return;
  columns_ = openSource();
  try {
    bindFields();
  } catch (...) {
    // The dataset is not active yet, so close() would return at once; the cleanup is done by hand.
    forgetFields();
    closeSource();
    throw;
  }
  // One counter shared by all datasets, so no two openings get the same number.
  static std::uint64_t opens = 0;
  openNumber_ = ++opens;
  active_ = true;
  state_ = State::Browse;
  try {
    // Needs active_ set, which first() checks; from here on close() can undo the opening.
    first();
  } catch (...) {
    close();
    throw;
  }
}

void Dataset::forgetFields() {
  fields_.clear();
  // The slots point into the fields just destroyed; a null field also marks a slot as empty.
  for (FoundName& slot : foundNames_) slot.field = nullptr;
}

void Dataset::bindFields() {
  forgetFields();
  // Without definitions each column gets a field. With them, columns are found by name, so a
  // field's slot is the column's position in the source, not the definition's place in the list.
  if (defs_.empty()) {
    for (std::size_t i = 0; i < columns_.size(); ++i)
      fields_.push_back(std::make_unique<Field>(*this, FieldDef{columns_[i].name, columns_[i].type, columns_[i].size},
                                                false, i));
  } else {
    for (const FieldDef& def : defs_) {
      auto column = std::find_if(columns_.begin(), columns_.end(),
                                 [&](const Column& c) { return sameName(c.name, def.name); });
      if (column == columns_.end()) throw FieldDefinitionError(fieldNotFound(def.name));
      if (!bindsTo(def.type, column->type))
        throw FieldDefinitionError("Type mismatch for field '" + def.name + "', expecting: " + fieldTypeName(def.type) +
                                   " actual: " + fieldTypeName(column->type));
      if (hasSize(def.type) && def.size != column->size)
        throw FieldDefinitionError("Size mismatch for field '" + def.name + "', expecting: " + std::to_string(def.size) +
                                   " actual: " + std::to_string(column->size));
      fields_.push_back(std::make_unique<Field>(*this, def, false, static_cast<std::size_t>(column - columns_.begin())));
    }
  }
  // These slots start again at 0 and index calculated_, so a calculated field can share a number
  // with a column; the field's calculated flag tells them apart.
  for (std::size_t i = 0; i < calculatedDefs_.size(); ++i)
    fields_.push_back(std::make_unique<Field>(*this, calculatedDefs_[i], true, i));
  row_.assign(columns_.size(), Variant());
  deferred_.assign(columns_.size(), 0);
  incoming_.assign(columns_.size(), 0);
  calculated_.assign(calculatedDefs_.size(), Variant());
}

void Dataset::close() {
  if (!active_) return;
  active_ = false;
  state_ = State::Inactive;
  hasRecord_ = false;
  eof_ = true;
  forgetFields();
  row_.clear();
  deferred_.clear();
  incoming_.clear();
  calculated_.clear();
  closeSource();
  // Told last, when this dataset already reads as closed.
  for (Dataset* detail : details_) detail->masterMoved();
}

void Dataset::first() {
  if (!active_) throw DatabaseError("Cannot perform this operation on a closed dataset");
  state_ = State::Browse;
  // Holds the deferred flags of the row being read; they replace the current row's flags once the
  // read succeeds.
  std::fill(incoming_.begin(), incoming_.end(), 0);
  hasRecord_ = readFirst(row_);
  eof_ = !hasRecord_;
  if (hasRecord_) {
    std::swap(deferred_, incoming_);
  } else {
    // The read went straight into row_, which may still hold an earlier record.
    std::fill(row_.begin(), row_.end(), Variant());
    std::fill(deferred_.begin(), deferred_.end(), 0);
  }
  afterMove();
}

void Dataset::next() {
  if (!active_) throw DatabaseError("Cannot perform this operation on a closed dataset");
  state_ = State::Browse;
  if (eof_) return;
  // Read into the spare row and swap: a scan reuses two rows' buffers.
  spareRow_.resize(row_.size());
  std::fill(incoming_.begin(), incoming_.end(), 0);
  if (readNext(spareRow_)) {
    std::swap(row_, spareRow_);
    std::swap(deferred_, incoming_);
  } else {
    // The row and its flags stay as they were, so the last record remains readable after the end,
    // and details are not told of a move.
    eof_ = true;
    return;
  }
  afterMove();
}

std::int64_t Dataset::recordCount() {
  if (!active_) throw DatabaseError("Cannot perform this operation on a closed dataset");
  return countRecords();
}

void Dataset::recordChanged(bool hasRecord, bool eof) {
  hasRecord_ = hasRecord;
  eof_ = eof;
  if (!hasRecord_) std::fill(row_.begin(), row_.end(), Variant());
  // The row as it stands is taken as complete, so nothing is loaded over it.
  std::fill(deferred_.begin(), deferred_.end(), 0);
  afterMove();
}

void Dataset::recordWritten() {
  hasRecord_ = true;
  eof_ = false;
  // After a write each column is loaded again when next used, so readers see the values as stored
  // and not as assigned.
  std::fill(deferred_.begin(), deferred_.end(), 1);
  afterMove();
}

// The fallback for a dataset that sets deferred flags without providing a way to load them.
void Dataset::loadColumn(std::size_t, Variant&) {
  throw DatabaseError("Dataset deferred a column it cannot read");
}

void Dataset::loadDeferred() {
  for (std::size_t i = 0; i < deferred_.size(); ++i)
    if (deferred_[i]) {
      loadColumn(i, row_[i]);
      // Cleared after the load, so a column whose load throws stays deferred.
      deferred_[i] = 0;
    }
}

void Dataset::afterMove() {
  // Calculated before the details are told, so they find the new values.
  calculate();
  for (Dataset* detail : details_) detail->masterMoved();
}

void Dataset::calculate() {
  // A field that the handler does not set reads as null instead of keeping the previous record's
  // value.
  std::fill(calculated_.begin(), calculated_.end(), Variant());
  if (!hasRecord_ || !onCalcFields_ || calculated_.empty()) return;
  calculating_ = true;
  try {
    onCalcFields_(*this);
  } catch (...) {
    // Left set, it would let code outside the handler write calculated fields.
    calculating_ = false;
    throw;
  }
  calculating_ = false;
}

Field& Dataset::fieldByName(std::string_view name) {
  Field* field = findField(name);
  if (field == nullptr) throw FieldDefinitionError(fieldNotFound(name));
  return *field;
}

// Remembers names by exact spelling: "Keyno" and "KEYNO" take two slots that lead to the same
// field. A name not found is not remembered and is searched for again next time.
Field* Dataset::findField(std::string_view name) {
  // Each spelling from its own slot on, to the first empty one.
  const std::uint64_t head = headOf(name);
  std::size_t at = spread(head, name.size()) % kFoundNameSlots;
  FoundName* empty = nullptr;
  for (std::size_t looked = 0; looked < kFoundNameSlots; ++looked, at = (at + 1) % kFoundNameSlots) {
    FoundName& slot = foundNames_[at];
    // Slots are emptied all together, so an empty one proves that the spelling is not further on.
    if (slot.field == nullptr) {
      empty = &slot;
      break;
    }
    // Up to eight bytes, head and size decide; for a longer name the bytes after the eighth are
    // compared too.
    if (slot.head == head && slot.spelt.size() == name.size() &&
        (name.size() <= sizeof head ||
         std::memcmp(slot.spelt.data() + sizeof head, name.data() + sizeof head, name.size() - sizeof head) == 0))
      return slot.field;
  }
  const auto found =
      std::find_if(fields_.begin(), fields_.end(), [&](const auto& field) { return sameName(field->fieldName(), name); });
  if (found == fields_.end()) return nullptr;
  // With all slots taken the field is still found, by the search through the list.
  if (empty != nullptr) *empty = FoundName{head, std::string(name), found->get()};
  return found->get();
}

const Variant& Dataset::fieldValueOtherwise(const Field& field) {
  static const Variant blank;
  // Without a record, values can be read in the edit and insert states, where the row is being
  // filled.
  if (!active_ || (!hasRecord_ && state_ == State::Browse)) return blank;
  if (field.calculated_) return calculated_[field.slot_];
  if (deferred_[field.slot_]) {
    loadColumn(field.slot_, row_[field.slot_]);
    deferred_[field.slot_] = 0;
  }
  return row_[field.slot_];
}

void Dataset::setFieldValue(Field& field, const Variant& value) {
  // Calculated fields are accepted by whether the handler is running, not by the edit state, and
  // have no length check.
  if (field.calculated_) {
    if (!calculating_) throw DatabaseError("Field '" + field.fieldName() + "' is calculated: only its handler sets it");
    calculated_[field.slot_] = convertForField(value, field.dataType(), field.fieldName());
    return;
  }
  if (state_ != State::Edit && state_ != State::Insert) throw DatabaseError("Dataset not in edit or insert mode");
  Variant converted = convertForField(value, field.dataType(), field.fieldName());
  // Measured after conversion: a field of size 10 takes 10 characters and refuses 11, leaving the
  // row unchanged.
  if (field.dataType() == FieldType::String && !converted.isNull() &&
      static_cast<int>(converted.asText().size()) > field.size())
    throw FieldValueError("Value too long for field '" + field.fieldName() + "': " +
                          std::to_string(converted.asText().size()) + " characters, the field holds " +
                          std::to_string(field.size()));
  row_[field.slot_] = std::move(converted);
  // Otherwise the next read would load the stored value over the one just assigned.
  deferred_[field.slot_] = 0;
}

void Dataset::linkDetail(Dataset& master, Dataset& detail) {
  master.details_.push_back(&detail);
  detail.masters_.push_back(&master);
}

void Dataset::unlinkDetail(Dataset& master, Dataset& detail) {
  // Removes all matching entries, so one call undoes a link made twice.
  std::erase(master.details_, &detail);
  std::erase(detail.masters_, &master);
}

}  // namespace dorven::tables
