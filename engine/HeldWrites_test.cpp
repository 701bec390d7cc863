// A writer holds its changes until flush; every open in the process must see
// them all the same, and a second writer must go on from them, not over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/IndexCheck.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;

// Drives TableWriter on in-memory storage and compares what fresh readers return with rows worked
// out from the same running number i. Each test runs on a keyed and on an unkeyed table. Besides
// the rows, the tests check the auto-increment value in the header and expect no complaint from
// checkTableFiles, so the files must agree with each other while changes are still held as well as
// after closing.
const std::filesystem::path kTable = "/h/H.DB";

// A record takes 119 bytes, so a 1 KiB block holds at most 8 of them, and a few dozen rows spread
// over several blocks.
TableDefinition definition(int keyFields) {
  TableDefinition d;
  d.blockSizeKiB = 1;
  d.keyFields = keyFields;
  d.fields = {{"Key", FieldKind::Long, 4}, {"Text", FieldKind::Alpha, 100}, {"Notes", FieldKind::Memo, 11},
              {"No", FieldKind::AutoIncrement, 4}};
  return d;
}

struct Row {
  std::int64_t key;
  std::string text;
  std::string notes;
  std::int64_t number;
  bool operator==(const Row&) const = default;
};

// Keeps the order in which the table gives its records, so comparing two results checks the order
// as well as the contents.
std::vector<Row> readRows(MemoryStorage& storage, const std::filesystem::path& file) {
  TableReader table(storage, file);
  std::vector<Row> rows;
  for (RecordCursor c = table.records(); c.next();)
    rows.push_back(Row{std::get<std::int64_t>(table.value(c.record(), 0)), std::get<std::string>(table.value(c.record(), 1)),
                       std::get<std::string>(table.value(c.record(), 2)), std::get<std::int64_t>(table.value(c.record(), 3))});
  return rows;
}

// Keys given out of order in a keyed table, in order in an unkeyed one.
std::int64_t keyFor(int i, bool keyed) { return keyed ? (i * 37) % 101 : i; }

// Keyed rows have distinct keys for i below 101, since 37 and 101 share no factor: 0, 37, 74, 10
// and so on. The last value is left blank for the table to number.
std::vector<Value> values(int i, bool keyed) {
  // Every third note is too long for the record and goes to the .MB.
  return {keyFor(i, keyed), "row " + std::to_string(i), std::string(i % 3 == 0 ? 40 : 5, static_cast<char>('a' + i % 26)), Value{}};
}

class HeldWrites : public ::testing::TestWithParam<bool> {
 protected:
  bool keyed() const { return GetParam(); }
  void SetUp() override { createTable(storage_, kTable, definition(keyed() ? 1 : 0)); }

  // The row appended as number i, counted from 0, must carry the auto-increment value i + 1,
  // wherever its key places it.
  std::vector<Row> expectedRows(int count) const {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
      std::vector<Value> v = values(i, keyed());
      rows.push_back(Row{std::get<std::int64_t>(v[0]), std::get<std::string>(v[1]), std::get<std::string>(v[2]), i + 1});
    }
    if (keyed()) std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    return rows;
  }

  MemoryStorage storage_;
};

// The writer is still open and has not been told to flush when the first readers look.
TEST_P(HeldWrites, AReaderOpenedWhileTheWriterHoldsChangesSeesThemAndAWholeFamily) {
  TableWriter writer(storage_, kTable);
  for (int i = 0; i < 40; ++i) writer.append(values(i, keyed()));
  EXPECT_EQ(readRows(storage_, kTable), expectedRows(40));
  EXPECT_EQ(TableReader(storage_, kTable).header().numRecords, 40u);
  EXPECT_EQ(TableReader(storage_, kTable).header().autoIncrement, 40u);
  EXPECT_EQ(checkTableFiles(storage_, kTable), std::vector<std::string>{});

  // The same writer goes on after others have opened the table, so a single handover of its
  // changes is not enough.
  for (int i = 40; i < 60; ++i) writer.append(values(i, keyed()));
  EXPECT_EQ(readRows(storage_, kTable), expectedRows(60)) << "changes held after an earlier open";
  writer.close();
  EXPECT_EQ(readRows(storage_, kTable), expectedRows(60));
}

TEST_P(HeldWrites, ASecondWriterGoesOnFromTheFirstsHeldChangesAndTheFirstWritesNothingStaleAfter) {
  {
    // Outlives the second writer and is destroyed after that one has closed. Old blocks or
    // counters written at that point would show as lost rows or a value below 50 in the checks
    // that follow.
    TableWriter first(storage_, kTable);
    for (int i = 0; i < 30; ++i) first.append(values(i, keyed()));
    {
      TableWriter second(storage_, kTable);
      for (int i = 30; i < 50; ++i) second.append(values(i, keyed()));
      second.close();
    }
  }
  EXPECT_EQ(readRows(storage_, kTable), expectedRows(50));
  EXPECT_EQ(TableReader(storage_, kTable).header().autoIncrement, 50u);
  EXPECT_EQ(checkTableFiles(storage_, kTable), std::vector<std::string>{});
}

TEST_P(HeldWrites, ChangesToRecordsJustAppendedAndToEarlierOnesInterleaveWithAppends) {
  std::vector<Row> model;
  TableWriter writer(storage_, kTable);
  for (int i = 0; i < 60; ++i) {
    const std::uint32_t number = writer.append(values(i, keyed()));
    std::vector<Value> changed = values(i, keyed());
    changed[1] = "changed " + std::to_string(i);
    changed[3] = Value{};  // the number stays
    // Uses the number append returned at once, because in a keyed table a later row with a smaller
    // key can shift this one.
    if (i % 2 == 0) writer.update(number, changed);
    // Now and then a record further back (another block by then).
    if (i % 7 == 6) {
      std::vector<Value> back = values(i - 6, keyed());
      back[1] = "back " + std::to_string(i - 6);
      back[3] = Value{};
      // Looks the row up by its auto-increment value, as its position may have moved since it was
      // appended. At i = 13 this finds the row with i = 7, whose value is 8. Opening the reader
      // also happens while changes are held.
      TableReader table(storage_, kTable);
      std::uint32_t at = 0;
      for (RecordCursor c = table.records(); c.next(); ++at)
        if (std::get<std::int64_t>(table.value(c.record(), 3)) == i - 6 + 1) break;
      writer.update(at, back);
    }
  }
  writer.close();
  std::vector<Row> expected = expectedRows(60);
  for (Row& row : expected) {
    const int i = static_cast<int>(row.number) - 1;
    // The later change wins: row 14 became "changed 14" at once and "back 14" at i = 20. Row 56
    // would have been revisited at i = 62, which the loop does not reach, so it stays "changed
    // 56".
    if (i % 7 == 0 && i + 6 < 60) row.text = "back " + std::to_string(i);
    else if (i % 2 == 0) row.text = "changed " + std::to_string(i);
  }
  EXPECT_EQ(readRows(storage_, kTable), expected);
  EXPECT_EQ(TableReader(storage_, kTable).header().autoIncrement, 60u);
  EXPECT_EQ(checkTableFiles(storage_, kTable), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(KeyedAndUnkeyed, HeldWrites, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Keyed" : "Unkeyed"; });

}  // namespace
}  // namespace dorven::engine
