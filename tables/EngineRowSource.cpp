#include "tables/EngineRowSource.h"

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
  row_.resize(columns_.size());
}

bool EngineRowSource::next() {
  if (!cursor_.next()) return false;
  const auto& fields = table_.header().fields;
  table_.readRecord(cursor_.record(), stored_);
  std::size_t i = 0;
  try {
    for (; i < fields.size(); ++i) assignFromStored(row_[i], stored_[i], fields[i].kind, toAnsi_);
  } catch (const engine::TextConversionError& error) {
    throw textConversionIn(file_, cursor_.recordNumber(), columns_[i].name, error);
  }
  return true;
}

std::unique_ptr<sql::RowSource> EngineSourceProvider::open(const std::string& tableName) {
  if (!database_.connected()) database_.connect();
  std::filesystem::path file = database_.tableFile(tableName);
  auto source = std::make_unique<EngineRowSource>(database_.storage(), file);
  opened_.push_back(file);
  return source;
}

}  // namespace dorven::tables
