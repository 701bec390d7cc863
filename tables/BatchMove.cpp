#include "tables/BatchMove.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/TableWriter.h"
#include "tables/DatabaseError.h"
#include "tables/OpenTables.h"
#include "tables/sql/TableName.h"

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

bool sameValues(const std::vector<Variant>& a, const std::vector<Variant>& b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!sameValue(a[i], b[i])) return false;
  return true;
}

// Files beside the table that belong to its old indexes and checks.
bool isIndexOrCheckFile(const std::string& extension) {
  std::string ext = sql::lowerAscii(extension);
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
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    bool sameTable = sql::lowerAscii(entry.path().stem().string()) == sql::lowerAscii(file.stem().string());
    if (sameTable && isIndexOrCheckFile(entry.path().extension().string())) database.storage().remove(entry.path());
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
    for (source_->first(); !source_->eof(); source_->next()) {
      std::vector<Variant> values = currentValues(fields);
      values.resize(std::min(values.size(), width));
      bool replaced = false;
      if (keyFields > 0 && values.size() >= keyFields) {
        for (destination_->first(); !destination_->eof(); destination_->next()) {
          std::vector<Variant> existing;
          for (const auto& field : destination_->fields()) existing.push_back(field->value());
          if (!sameValues(existing, values, keyFields)) continue;
          destination_->edit();
          for (std::size_t i = 0; i < values.size(); ++i) destination_->fields()[i]->setValue(values[i]);
          destination_->post();
          replaced = true;
          break;
        }
      }
      if (!replaced) destination_->appendRecord(std::vector<std::optional<Variant>>(values.begin(), values.end()));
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
  std::vector<std::vector<Variant>> doomed;
  for (source_->first(); !source_->eof(); source_->next()) doomed.push_back(currentValues(fields));

  destination_->open();
  try {
    std::size_t compared = destination_->header().primaryKeyFields;
    if (compared == 0) compared = destination_->columns().size();
    destination_->first();
    while (!destination_->eof()) {
      std::vector<Variant> existing;
      for (const auto& field : destination_->fields()) existing.push_back(field->value());
      bool matches = std::any_of(doomed.begin(), doomed.end(), [&](const std::vector<Variant>& values) {
        return values.size() >= compared && sameValues(existing, values, compared);
      });
      if (matches) {
        destination_->deleteRecord();
        ++moved_;
      } else {
        destination_->next();
      }
    }
  } catch (...) {
    destination_->close();
    throw;
  }
  destination_->close();
}

}  // namespace dorven::tables
