#pragma once
// For tests: the data of one version 2 folder written twice, by our engine
// and by pxlib (engine/testing/PxlibWriter.h), each into a folder of its own.
// Every table is read through the engine and written again unkeyed, as pxlib
// writes tables. On the way the memos of the tables that have them (the
// residents, rooms, letters and archive tables) are lengthened, so that their
// values lie in the record, in suballocated blocks and in blocks of their
// own, the last record's in one of its own. The other files are copied.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "engine/testing/PxlibWriter.h"
#include "platform/Storage.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui::testing {

enum class TableWriterKind { Engine, Pxlib };

// `text` repeated, or a filler where it is blank, to `size` bytes.
inline std::string lengthened(const std::string& text, std::size_t size) {
  const std::string seed = text.empty() ? std::string("Note for the record. ") : text + " ";
  std::string out;
  while (out.size() < size) out += seed;
  out.resize(size);
  return out;
}

// Record r of `count`: kept as it is, a few hundred bytes, or over 2048.
inline engine::Value lengthenedMemo(const engine::Value& value, std::size_t r, std::size_t count) {
  const std::string text = engine::isNull(value) ? std::string() : std::get<std::string>(value);
  if (r + 1 == count || r % 3 == 2) return lengthened(text, 2100 + r * 53 % 3000);
  if (r % 3 == 1) return lengthened(text, 150 + r * 7 % 400);
  return value;
}

inline void rewriteTable(const fs::path& from, const fs::path& to, TableWriterKind writer) {
  const engine::TableReader table(platform::hostStorage(), from);
  const engine::TableHeader& header = table.header();
  ASSERT_EQ(header.primaryKeyFields, 0) << from << ": pxlib writes unkeyed tables only";
  std::vector<engine::FieldDefinition> fields;
  for (const engine::FieldDescriptor& f : header.fields) fields.push_back({f.name, f.kind, f.sizeByte});
  std::vector<std::vector<engine::Value>> records;
  for (engine::RecordCursor c = table.records(); c.next();) {
    std::vector<engine::Value> values;
    for (std::size_t i = 0; i < fields.size(); ++i) values.push_back(table.value(c.record(), static_cast<int>(i)));
    records.push_back(std::move(values));
  }
  for (std::size_t r = 0; r < records.size(); ++r)
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].kind == engine::FieldKind::Memo) records[r][i] = lengthenedMemo(records[r][i], r, records.size());

  if (writer == TableWriterKind::Pxlib) {
    engine::testing::writeWithPxlib(to, fields, records, header.codePage);
    return;
  }
  engine::TableDefinition definition;
  definition.fields = fields;
  definition.codePage = header.codePage;
  definition.fileVersionId = header.fileVersionId;
  definition.blockSizeKiB = header.blockSizeKiB;
  engine::createTable(platform::hostStorage(), to, definition);
  engine::TableWriter out(platform::hostStorage(), to);
  for (const std::vector<engine::Value>& values : records) out.append(values);
  out.close();
}

// Writes the tables of `from` into the new folder `to` with `writer`, and copies its other files.
inline void rewriteFolder(const fs::path& from, const fs::path& to, TableWriterKind writer) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = upperCase(entry.path().extension().string());
    if (extension == ".DB") rewriteTable(entry.path(), to / name, writer);
    else if (extension != ".MB") fs::copy_file(entry.path(), to / name);
  }
}

}  // namespace dorven::ui::testing
