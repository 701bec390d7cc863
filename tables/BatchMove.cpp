#include "tables/BatchMove.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/TableCreation.h"
#include "platform/AsciiCase.h"
#include "tables/DatabaseError.h"
#include "tables/OpenTables.h"
#include "tables/SameValuesKey.h"

namespace dorven::tables {

namespace {

// The source's stored fields in order (calculated fields are not moved).
std::vector<Field*> storedFields(const Dataset& source) {
  std::vector<Field*> fields;
  for (const auto& field : source.fields())
    if (!field->calculated()) fields.push_back(field.get());
  return fields;
}

std::vector<Variant> currentValues(const std::vector<Field*>& fields) {
  std::vector<Variant> values;
  for (Field* field : fields) values.push_back(field->value());
  return values;
}

// The current record's first `count` field values: what a move compares.
std::vector<Variant> leadingValues(const Dataset& dataset, std::size_t count) {
  std::vector<Variant> values;
  for (std::size_t i = 0; i < count && i < dataset.fields().size(); ++i) values.push_back(dataset.fields()[i]->value());
  return values;
}

// Files beside the table that belong to its old indexes and checks.
bool isIndexOrCheckFile(const std::string& extension) {
  std::string ext = platform::lowerAscii(extension);
  return ext == ".px" || ext == ".val" || (ext.size() == 4 && (ext[1] == 'x' || ext[1] == 'y'));
}

// Restores the source to what it was before the move, whatever happens.
class SourceOpen {
 public:
  explicit SourceOpen(Dataset& source) : source_(source), wasActive_(source.active()) {
    if (!wasActive_) source_.open();
  }
  ~SourceOpen() {
    if (!wasActive_) source_.close();
  }
  SourceOpen(const SourceOpen&) = delete;
  SourceOpen& operator=(const SourceOpen&) = delete;

 private:
  Dataset& source_;
  bool wasActive_;
};

}  // namespace

void BatchMove::execute() {
  moved_ = 0;
  SourceOpen sourceOpen(*source_);
  destination_->close();
  switch (mode_) {
    case BatchMode::Copy:
      createDestination();
      append(false);
      break;
    case BatchMode::Append: append(false); break;
    case BatchMode::AppendUpdate: append(true); break;
    case BatchMode::Delete: remove(); break;
  }
}

void BatchMove::createDestination() {
  Database& database = destination_->database();
  std::filesystem::path file = database.tableFile(destination_->tableName());
  engine::TableDefinition definition;
  for (Field* field : storedFields(*source_)) {
    const Dataset::Column& column = source_->columns()[source_->columnOf(*field)];
    definition.fields.push_back(engine::FieldDefinition{field->fieldName(), column.kind, column.sizeByte});
  }
  if (OpenTables::instance().isOpen(file)) throw TableInUseError(file);
  OpenTables::instance().aboutToChange(file);
  platform::Storage& storage = database.storage();
  for (const platform::FolderEntry& entry : storage.list(file.parent_path())) {
    const std::filesystem::path path = file.parent_path() / entry.name;
    bool sameTable = platform::lowerAscii(path.stem().string()) == platform::lowerAscii(file.stem().string());
    if (sameTable && isIndexOrCheckFile(path.extension().string())) storage.remove(path);
  }
  engine::createTable(database.storage(), file, definition);
  OpenTables::instance().changed(file);
}

void BatchMove::append(bool update) {
  destination_->open();
  try {
    const std::size_t keyFields = update ? destination_->header().primaryKeyFields : 0;
    const std::size_t width = destination_->columns().size();
    std::vector<Field*> fields = storedFields(*source_);
    // Every destination record by its key, read once and kept in step with
    // the appends, so that a source record finds its match without a scan.
    SameValuesMap<std::uint32_t> recordsByKey;
    if (keyFields > 0)
      for (destination_->first(); !destination_->eof(); destination_->next())
        recordsByKey.emplace(leadingValues(*destination_, keyFields), destination_->recordNumber());
    for (source_->first(); !source_->eof(); source_->next()) {
      std::vector<Variant> values = currentValues(fields);
      values.resize(std::min(values.size(), width));
      const bool hasKey = keyFields > 0 && values.size() >= keyFields;
      const std::vector<Variant> key = hasKey ? std::vector<Variant>(values.begin(), values.begin() + keyFields)
                                              : std::vector<Variant>();
      auto match = hasKey ? recordsByKey.find(key) : recordsByKey.end();
      if (match != recordsByKey.end()) {
        destination_->replaceRecord(match->second, values);
      } else {
        destination_->appendRecord(std::vector<std::optional<Variant>>(values.begin(), values.end()));
        if (hasKey) {
          // A keyed table inserts in key order: the records after the new one move up.
          const std::uint32_t added = destination_->recordNumber();
          if (added + 1 < destination_->header().numRecords)
            for (auto& entry : recordsByKey)
              if (entry.second >= added) ++entry.second;
          recordsByKey.emplace(key, added);
        }
      }
      ++moved_;
    }
  } catch (...) {
    destination_->close();
    throw;
  }
  destination_->close();
}

void BatchMove::remove() {
  std::vector<Field*> fields = storedFields(*source_);
  destination_->open();
  try {
    std::size_t compared = destination_->header().primaryKeyFields;
    if (compared == 0) compared = destination_->columns().size();
    // Only the compared values of each source record are kept: whole records
    // of a wide table would cost far more memory than the keys.
    SameValuesSet doomed;
    if (fields.size() >= compared) {
      fields.resize(compared);
      for (source_->first(); !source_->eof(); source_->next()) doomed.insert(currentValues(fields));
    }
    if (!doomed.empty())
      moved_ = destination_->deleteRecords([&] { return doomed.count(leadingValues(*destination_, compared)) > 0; });
  } catch (...) {
    destination_->close();
    throw;
  }
  destination_->close();
}

}  // namespace dorven::tables
