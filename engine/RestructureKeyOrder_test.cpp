// A restructure of a table whose alpha key sorts under a collation other than
// the byte order: records keep their order while the key is unchanged, and a
// change to the key, which would need the collation to sort again, is refused
// with the table left as it was.

#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/Restructure.h"
#include "engine/testing/RewriteTestTables.h"

namespace dorven::engine {
namespace {

using platform::hostStorage;
using rewritetest::readRows;
using rewritetest::TempFolder;

// Keys written in byte order, then relabelled ANSIINTL as the application's
// own tables are; "b" < "C" is the collation's order, not the bytes'.
std::filesystem::path makeAnsiIntlTable(const std::filesystem::path& folder) {
  const auto db = folder / "ROOMS.DB";
  TableDefinition definition;
  definition.fields = {{"Unit", FieldKind::Alpha, 6}, {"Beds", FieldKind::Short, 2}};
  definition.keyFields = 1;
  createTable(hostStorage(), db, definition);
  {
    TableWriter writer(hostStorage(), db);
    for (const char* unit : {"C1", "a2", "b3"}) writer.append({std::string(unit), std::int64_t{2}});
    writer.close();
  }
  TableHeader h = TableReader(hostStorage(), db).header();
  h.sortOrder = 0x62;
  h.sortOrderName = "ANSIINTL";
  h.original.clear();
  hostStorage().openWrite(db, platform::OpenMode::Existing)->writeAt(0, serialiseHeader(h));
  return db;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
  auto in = hostStorage().openRead(file);
  std::vector<std::uint8_t> bytes(in->size());
  in->readAt(0, bytes);
  return bytes;
}

TEST(RestructureKeyOrderTest, AnUnchangedAlphaKeyKeepsTheRecordOrder) {
  TempFolder folder;
  const auto db = makeAnsiIntlTable(folder.path());
  const auto before = readRows(hostStorage(), db);

  addColumn(hostStorage(), db, FieldDefinition{"Floor", FieldKind::Short, 2});

  const auto after = readRows(hostStorage(), db);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i][0], before[i][0]) << "record " << i;
  EXPECT_EQ(TableReader(hostStorage(), db).header().sortOrderName, "ANSIINTL");
}

TEST(RestructureKeyOrderTest, AChangedAlphaKeyIsRefusedAndTheTableStaysAsItWas) {
  TempFolder folder;
  const auto db = makeAnsiIntlTable(folder.path());
  const auto dbBytes = bytesOf(db);
  const auto pxBytes = bytesOf(folder.path() / "ROOMS.PX");

  std::vector<NewField> fields = currentFields(TableReader(hostStorage(), db).header());
  fields[0].definition.sizeByte = 8;
  EXPECT_THROW(restructureTable(hostStorage(), db, fields), NotWritableError);

  EXPECT_EQ(bytesOf(db), dbBytes);
  EXPECT_EQ(bytesOf(folder.path() / "ROOMS.PX"), pxBytes);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_TRUE(entry.path().filename() == "ROOMS.DB" || entry.path().filename() == "ROOMS.PX")
        << "left behind: " << entry.path().filename();
}

}  // namespace
}  // namespace dorven::engine
