/*
 * Streams a table's records to the local SQL, decoding a column only when it is asked for. Moving
 * to a record clears the per-column flags, and load fills one column and sets its flag; columns
 * that may not wait are loaded during the move itself.
 */
#include "tables/EngineRowSource.h"

#include <algorithm>

#include "tables/FieldValue.h"
#include "tables/TextConversionFailure.h"

namespace dorven::tables {

EngineRowSource::EngineRowSource(platform::Storage& storage, const std::filesystem::path& file)
    : file_(file), table_(storage, file), toAnsi_(tableCodePage(table_.header()), kAnsiCodePage), cursor_(table_.records()) {
  for (const engine::FieldDescriptor& field : table_.header().fields) {
    sql::ColumnKind kind = columnKindOf(field.kind);
    int size = 0;
    if (kind == sql::ColumnKind::Text || kind == sql::ColumnKind::Bytes)
      size = field.size;
    else if (engine::isBlob(field.kind))
      size = field.size - engine::kBlobDescriptorSize;
    columns_.push_back(sql::ColumnInfo{toAnsi_.convert(field.name), kind, size});
  }
  mayNotWait_ = fieldsThatMayNotWait(table_.header(), toAnsi_);
  row_.resize(columns_.size());
  loaded_.assign(columns_.size(), 0);
}

bool EngineRowSource::next() {
  // At the end the flags are left alone, so values already decoded stay readable.
  if (!cursor_.next()) return false;
  std::fill(loaded_.begin(), loaded_.end(), 0);
  const auto& fields = table_.header().fields;
  // Loading here lets a conversion failure surface from next, at the record that holds the text.
  for (std::size_t i : mayNotWait_)
    if (mustReadAtOnce(fields[i], cursor_.record())) load(i);
  return true;
}

void EngineRowSource::load(std::size_t column) const {
  const engine::FieldDescriptor& field = table_.header().fields[column];
  table_.readValue(cursor_.record(), static_cast<int>(column), stored_);
  try {
    assignFromStored(row_[column], stored_, field.kind, toAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, cursor_.recordNumber(), columns_[column].name, error);
  }
  // Set last, so a column whose conversion threw is decoded again when next asked for.
  loaded_[column] = 1;
}

std::unique_ptr<sql::RowSource> EngineSourceProvider::open(const std::string& tableName) {
  if (!database_.connected()) database_.connect();
  std::filesystem::path file = database_.tableFile(tableName);
  auto source = std::make_unique<EngineRowSource>(database_.storage(), file);
  // Noted only once the source is built, so a table that failed to open is not listed.
  opened_.push_back(file);
  return source;
}

}  // namespace dorven::tables
