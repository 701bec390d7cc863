// Alpha keys are written in byte order, which is the table's order only under
// the "ascii" sort order: under any other, the writer refuses to place a key
// and leaves the files as they were.

#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;

const std::filesystem::path kTable = "/data/K.DB";
const std::filesystem::path kIndex = "/data/K.PX";

// The sort order is held twice, as a header byte and as a name, because a matching name alone does
// not make a table's Alpha keys writable. The refused flag tells whether a write that has to place
// a key is expected to throw.
struct SortOrderCase {
  const char* name;
  std::uint8_t sortOrder;
  std::string sortOrderName;
  FieldKind keyKind;
  bool refused;
};

class KeyOrderTest : public ::testing::TestWithParam<SortOrderCase> {};

Value keyValue(FieldKind kind, int n) {
  if (kind == FieldKind::Alpha) return "key " + std::to_string(n);
  return std::int64_t{n};
}

TableDefinition keyedDefinition(FieldKind keyKind) {
  TableDefinition definition;
  definition.fields = {{"Key", keyKind, keyKind == FieldKind::Alpha ? 10 : 4}, {"Qty", FieldKind::Short, 2}};
  definition.keyFields = 1;
  return definition;
}

// A table with three records written under "ascii", then relabelled with the
// case's sort order, as a table written by the application would be.
void makeTable(MemoryStorage& storage, const SortOrderCase& c) {
  createTable(storage, kTable, keyedDefinition(c.keyKind));
  {
    TableWriter writer(storage, kTable);
    // Keys 3, 1, 2 go in out of order, and the key order makes them records 0, 1 and 2 with keys
    // 1, 2 and 3. The record numbers used in the test depend on that.
    for (int n : {3, 1, 2}) writer.append({keyValue(c.keyKind, n), std::int64_t{n}});
    writer.close();
  }
  TableHeader h = TableReader(storage, kTable).header();
  // The byte and the name change in the table's header alone, so the records and the index stay as
  // the ascii session left them.
  h.sortOrder = c.sortOrder;
  h.sortOrderName = c.sortOrderName;
  h.original.clear();  // serialised from the fields, not the bytes read
  storage.openWrite(kTable, platform::OpenMode::Existing)->writeAt(0, serialiseHeader(h));
  // Reads the header back, so that a relabelling that did not take effect cannot pass for a tested
  // case.
  ASSERT_EQ(TableReader(storage, kTable).header().sortOrderName, c.sortOrderName);
}

TEST_P(KeyOrderTest, AlphaKeysAreWrittenOnlyUnderTheByteOrder) {
  const SortOrderCase& c = GetParam();
  MemoryStorage storage;
  makeTable(storage, c);
  // These are copies, since plain auto drops a reference, and so they keep the earlier bytes while
  // the writer works on the storage.
  const auto tableBefore = storage.bytes(kTable);
  const auto indexBefore = storage.bytes(kIndex);
  TableWriter writer(storage, kTable);
  if (!c.refused) {
    writer.append({keyValue(c.keyKind, 0), std::int64_t{0}});
    // With key 0 added, records 0 to 3 hold keys 0, 1, 2, 3, so record 3 is key 3; its new key 9
    // still sorts last.
    writer.update(3, {keyValue(c.keyKind, 9), std::int64_t{9}});
    writer.close();
    EXPECT_EQ(TableReader(storage, kTable).header().numRecords, 4u);
    return;
  }
  try {
    writer.append({keyValue(c.keyKind, 0), std::int64_t{0}});
    // FAIL also returns from the test, so the checks after the try block run only once the append
    // has been refused.
    FAIL() << "append was not refused";
  } catch (const NotWritableError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("K.DB"), std::string::npos) << what;
    EXPECT_NE(what.find("\"" + c.sortOrderName + "\""), std::string::npos) << what;
  }
  // Record 0 has key 1, and key 9 belongs behind key 3, so this update has to place a key just as
  // an append does.
  EXPECT_THROW(writer.update(0, {keyValue(c.keyKind, 9), std::int64_t{1}}), NotWritableError);
  // Closing first gives a pending change its chance to reach storage before the comparison. The
  // same writer is used again below, so close() must leave it ready for further calls.
  writer.close();
  EXPECT_EQ(storage.bytes(kTable), tableBefore);
  EXPECT_EQ(storage.bytes(kIndex), indexBefore);

  writer.update(0, {keyValue(c.keyKind, 1), std::int64_t{7}});  // the key stays: allowed
  // Record 2 is key 3. A removal places no key, so it is allowed too, and two of the three records
  // remain.
  writer.remove(2);
  writer.close();
  EXPECT_EQ(TableReader(storage, kTable).header().numRecords, 2u);
}

// The third case joins the name "ascii" to a nonzero byte and is still refused. The last one shows
// that Long keys do not depend on the sort order, since they are numbers.
INSTANTIATE_TEST_SUITE_P(
    SortOrders, KeyOrderTest,
    ::testing::Values(SortOrderCase{"AlphaUnderAnsiIntl", 0x62, "ANSIINTL", FieldKind::Alpha, true},
                      SortOrderCase{"AlphaUnderIntl850", 0x54, "intl850", FieldKind::Alpha, true},
                      SortOrderCase{"AlphaUnderAsciiNameWithOtherByte", 0x62, "ascii", FieldKind::Alpha, true},
                      SortOrderCase{"AlphaUnderAscii", 0x00, "ascii", FieldKind::Alpha, false},
                      SortOrderCase{"LongUnderAnsiIntl", 0x62, "ANSIINTL", FieldKind::Long, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateTableSortOrderTest, AlphaKeysDefaultToTheByteOrder) {
  MemoryStorage storage;
  createTable(storage, kTable, keyedDefinition(FieldKind::Alpha));
  EXPECT_EQ(TableReader(storage, kTable).header().sortOrderName, "ascii");
  EXPECT_EQ(TableReader(storage, kTable).header().sortOrder, 0x00);
  // Creating at the same path again replaces the first table; with a Long key the default sort
  // order is a different one.
  createTable(storage, kTable, keyedDefinition(FieldKind::Long));
  EXPECT_EQ(TableReader(storage, kTable).header().sortOrderName, "ANSIINTL");
}

}  // namespace
}  // namespace dorven::engine
