#include "sample/OldTable.h"

#include <algorithm>
#include <stdexcept>

#include "engine/LastWriteTime.h"
#include "engine/TableCreation.h"
#include "platform/Storage.h"

namespace dorven::sample {

namespace {

using engine::FieldKind;

constexpr std::uint8_t kLevel4 = 9;
constexpr std::uint8_t kLevel5 = 11;
// A table has at most 65535 blocks; leave room for blocks that a keyed table
// splits and leaves half full.
constexpr std::uint64_t kBlockBudget = 30000;

bool fitsLevel4(const templates::TableLayout& layout) {
  return std::none_of(layout.fields.begin(), layout.fields.end(), [](const engine::FieldDefinition& f) {
    return f.kind == FieldKind::Long || f.kind == FieldKind::Logical || f.kind == FieldKind::AutoIncrement;
  });
}

int recordSize(const templates::TableLayout& layout) {
  int size = 0;
  for (const engine::FieldDefinition& f : layout.fields) size += engine::storedSize(f.kind, f.sizeByte);
  return size;
}

// The smallest block size the level offers that holds the records within the budget.
std::uint8_t blockSizeFor(const templates::TableLayout& layout, bool level4, std::uint64_t expectedRecords) {
  const std::vector<std::uint8_t> sizes = level4 ? std::vector<std::uint8_t>{2, 4}
                                                 : std::vector<std::uint8_t>{2, 4, 8, 16, 32};
  for (std::uint8_t kib : sizes) {
    const std::uint64_t perBlock = static_cast<std::uint64_t>((kib * 1024 - 6) / recordSize(layout));
    if (perBlock > 0 && expectedRecords / perBlock < kBlockBudget) return kib;
  }
  return sizes.back();
}

}  // namespace

OldTable::OldTable(const std::filesystem::path& folder, const templates::TableLayout& layout,
                   const TableFormat& format, std::uint64_t expectedRecords)
    : layout_(layout), file_(folder / (layout.name + ".DB")), fromWindows_(1252, format.codePage) {
  const bool level4 = format.oldestLevel && fitsLevel4(layout);
  engine::TableDefinition definition;
  definition.fields = layout.fields;
  definition.keyFields = format.keyed ? layout.keyFields : 0;
  definition.codePage = format.codePage;
  if (format.codePage == 850) {
    definition.sortOrder = 0x00;
    definition.sortOrderName = "ascii";
  }
  definition.fileVersionId = level4 ? kLevel4 : kLevel5;
  definition.blockSizeKiB = blockSizeFor(layout, level4, expectedRecords);
  engine::createTable(platform::hostStorage(), file_, definition);
  writer_ = std::make_unique<engine::TableWriter>(platform::hostStorage(), file_);
}

void OldTable::set(std::vector<engine::Value>& record, std::string_view field, engine::Value value) const {
  const int index = layout_.fieldIndex(field);
  if (index < 0) throw std::logic_error(layout_.name + " has no field " + std::string(field));
  record[static_cast<std::size_t>(index)] = std::move(value);
}

void OldTable::append(std::vector<engine::Value> record) {
  for (std::size_t i = 0; i < record.size(); ++i)
    if (auto* text = std::get_if<std::string>(&record[i])) *text = fromWindows_.convert(*text);
  writer_->append(record);
}

void OldTable::close(std::uint32_t writeTime) {
  writer_->close();
  writer_.reset();
  // The engine stamps a table with the moment it was written and derives the
  // family stamp from it. Old data carries a time of its own, and a fixed one
  // makes the folder the same for the same seed.
  engine::setLastWriteTime(platform::hostStorage(), file_, writeTime);
}

}  // namespace dorven::sample
