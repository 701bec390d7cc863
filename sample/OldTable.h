#pragma once
// One version 2 table of a sample folder while it is written: created in the
// folder's format (code page, level, keyed or not) from a schema layout, then
// filled record by record through the engine. Texts are given in code page
// 1252 and stored in the table's own. Records are never held beyond the block
// the engine buffers.
//
// Throws the engine's errors and platform::IoError.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CodePage.h"
#include "engine/TableWriter.h"
#include "templates/Schema.h"

namespace dorven::sample {

struct TableFormat {
  std::uint16_t codePage = 1252;
  bool keyed = true;       // false: no table gets a primary key
  bool oldestLevel = false;  // level 4 wherever the fields allow it, else level 5
};

class OldTable {
 public:
  // Creates NAME.DB (and its .MB, .PX) in `folder`, with blocks large enough for
  // about `expectedRecords` records.
  OldTable(const std::filesystem::path& folder, const templates::TableLayout& layout, const TableFormat& format,
           std::uint64_t expectedRecords);

  const templates::TableLayout& layout() const { return layout_; }
  const engine::TableHeader& header() const { return writer_->header(); }

  // A record with every field null, to be filled with set() and appended.
  std::vector<engine::Value> blankRecord() const { return std::vector<engine::Value>(layout_.fields.size()); }
  // Sets a field by name; throws std::logic_error for a name the layout lacks.
  void set(std::vector<engine::Value>& record, std::string_view field, engine::Value value) const;
  void append(std::vector<engine::Value> record);

  // Writes what is buffered and stamps the table with `writeTime` (Unix seconds).
  void close(std::uint32_t writeTime);

 private:
  templates::TableLayout layout_;
  std::filesystem::path file_;
  engine::CodePageConverter fromWindows_;
  std::unique_ptr<engine::TableWriter> writer_;
};

}  // namespace dorven::sample
