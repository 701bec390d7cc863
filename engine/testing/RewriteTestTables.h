#pragma once
// For the tests of whole-table rewrites: a real folder per test and a keyed
// table with blobs, deleted records and an auto-increment counter above its
// highest value, plus helpers to read a table whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/Storage.h"

namespace dorven::engine::rewritetest {

namespace fs = std::filesystem;
using Row = std::vector<Value>;

// A fresh folder named after the running test, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("dorven_rewrite_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::vector<Row> readRows(platform::Storage& storage, const fs::path& db) {
  TableReader table(storage, db);
  std::vector<Row> rows;
  for (RecordCursor c = table.records(); c.next();) {
    Row row;
    for (std::size_t i = 0; i < table.header().fields.size(); ++i) row.push_back(table.value(c.record(), static_cast<int>(i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::string longText(int seed, std::size_t size) {
  std::string s(size, ' ');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (seed + i) % 26);
  return s;
}

// Id (key, long), Name A20, Amount $, Qty S, Note (memo with a 10-byte leader: short values stay in
// the record, long ones go to the .MB), Serial +. Records with ids 1..count
// are appended in a scrambled order, then every third is deleted, so the
// blocks are part full and the counter is above the highest serial left.
inline void makeKeyedTable(platform::Storage& storage, const fs::path& db, int count) {
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4},     {"Name", FieldKind::Alpha, 20},
                 {"Amount", FieldKind::Money, 8}, {"Qty", FieldKind::Short, 2},
                 {"Note", FieldKind::Memo, 20},   {"Serial", FieldKind::AutoIncrement, 4}};
  definition.keyFields = 1;
  createTable(storage, db, definition);
  TableWriter writer(storage, db);
  for (int i = 0; i < count; ++i) {
    const int id = (i * 37) % count + 1;
    Value note = id % 4 == 0 ? Value{} : Value{id % 2 ? longText(id, 3000 + id) : longText(id, 5)};
    writer.append({std::int64_t{id}, "name " + std::to_string(id), id * 1.25, std::int64_t{id % 300}, note, Value{}});
  }
  writer.close();
  for (std::uint32_t n = static_cast<std::uint32_t>(count); n-- > 0;)
    if (n % 3 == 0) writer.remove(n);
  writer.close();
}

// Lays an empty single-field secondary index beside the keyed table `db`:
// a .Xnn over field `field` (0-based) with the table's key fields and the
// block hint, and an empty .Ynn; rebuildSecondaryIndexes fills them.
inline void addEmptySecondaryIndex(platform::Storage& storage, const fs::path& db, int field) {
  const TableHeader table = TableReader(storage, db).header();
  TableDefinition definition;
  const FieldDescriptor& f = table.fields[field];
  definition.fields.push_back({f.name, f.kind, f.sizeByte});
  for (int k = 0; k < table.primaryKeyFields; ++k)
    definition.fields.push_back({table.fields[k].name, table.fields[k].kind, table.fields[k].sizeByte});
  definition.fields.push_back({"Blk Num", FieldKind::Short, 2});
  definition.sortOrder = table.sortOrder;
  definition.sortOrderName = table.sortOrderName;
  const fs::path scratch = db.parent_path() / "INDEXTMP.DB";
  createTable(storage, scratch, definition);
  const char number[3] = {static_cast<char>('0' + (field + 1) / 10), static_cast<char>('0' + (field + 1) % 10), 0};
  const fs::path x = db.parent_path() / (db.stem().string() + ".X" + number);
  storage.rename(scratch, x);
  const std::uint8_t type = 3;
  storage.openWrite(x, platform::OpenMode::Existing)->writeAt(0x04, std::span(&type, 1));
  storage.openWrite(db.parent_path() / (db.stem().string() + ".Y" + number), platform::OpenMode::CreateOrTruncate);
}

}  // namespace dorven::engine::rewritetest
