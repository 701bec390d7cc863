// Removing many records in one pass: what stays reads back in order, blocks
// emptied go to the free list and are reused, the .PX and the header counters
// follow, and each changed block is written once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/IndexCheck.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;

const std::filesystem::path kTable = "/r/R.DB";
constexpr int kRecords = 600;

// Number (key when keyed), a text, and a memo long enough to live in the .MB;
// 1 KiB blocks hold 20 records, so 600 records span 30 blocks and more once
// keyed splits leave blocks half full.
TableDefinition definition(bool keyed) {
  TableDefinition d;
  d.fields = {{"No", FieldKind::Long, 4}, {"Name", FieldKind::Alpha, 20}, {"Notes", FieldKind::Memo, 20}};
  d.keyFields = keyed ? 1 : 0;
  d.blockSizeKiB = 1;
  return d;
}

std::string notesOf(std::int64_t no) { return "memo of " + std::to_string(no) + std::string(60, 'm'); }

struct Row {
  std::int64_t no;
  std::string name;
  std::string notes;
  bool operator==(const Row&) const = default;
};

std::vector<Row> readRows(MemoryStorage& storage) {
  TableReader table(storage, kTable);
  std::vector<Row> rows;
  for (RecordCursor c = table.records(); c.next();)
    rows.push_back({std::get<std::int64_t>(table.value(c.record(), 0)), std::get<std::string>(table.value(c.record(), 1)),
                    std::get<std::string>(table.value(c.record(), 2))});
  return rows;
}

// A table of kRecords rows numbered 0.., appended in a shuffled order when
// keyed so that splits spread the records unevenly.
std::vector<Row> fill(MemoryStorage& storage, bool keyed) {
  createTable(storage, kTable, definition(keyed));
  TableWriter writer(storage, kTable);
  std::vector<Row> rows;
  for (std::int64_t i = 0; i < kRecords; ++i) {
    const std::int64_t no = keyed ? (i * 7919) % kRecords : i;
    writer.append({no, "name " + std::to_string(no), notesOf(no)});
  }
  writer.close();
  return readRows(storage);
}

struct Case {
  const char* name;
  bool keyed;
  // Which records, by number in table order, go.
  bool (*doomed)(std::uint32_t recordNumber);
};

const Case kCases[] = {
    {"UnkeyedEveryThird", false, [](std::uint32_t n) { return n % 3 == 0; }},
    {"KeyedEveryThird", true, [](std::uint32_t n) { return n % 3 == 0; }},
    {"UnkeyedWholeBlocksAndEnds", false, [](std::uint32_t n) { return n < 50 || (n >= 200 && n < 330) || n >= 590; }},
    {"KeyedWholeBlocksAndEnds", true, [](std::uint32_t n) { return n < 50 || (n >= 200 && n < 330) || n >= 590; }},
    {"UnkeyedAll", false, [](std::uint32_t) { return true; }},
    {"KeyedAll", true, [](std::uint32_t) { return true; }},
    {"KeyedNone", true, [](std::uint32_t) { return false; }},
};

class RemoveRecordsTest : public ::testing::TestWithParam<Case> {};

TEST_P(RemoveRecordsTest, LeavesTheOtherRecordsInOrderAndTheFilesSound) {
  const Case& c = GetParam();
  MemoryStorage storage;
  const std::vector<Row> before = fill(storage, c.keyed);
  std::vector<std::uint32_t> doomed;
  std::vector<Row> expected;
  for (std::uint32_t n = 0; n < before.size(); ++n) {
    if (c.doomed(n))
      doomed.push_back(n);
    else
      expected.push_back(before[n]);
  }
  {
    TableWriter writer(storage, kTable);
    writer.removeRecords(doomed);
    EXPECT_EQ(writer.header().numRecords, expected.size());
    writer.close();
  }
  EXPECT_EQ(readRows(storage), expected);
  EXPECT_EQ(checkTableFiles(storage, kTable), std::vector<std::string>{});

  // The table takes records again; emptied blocks come back from the free list.
  const std::uint16_t fileBlocks = TableReader(storage, kTable).header().fileBlocks;
  {
    TableWriter writer(storage, kTable);
    for (std::uint32_t n : doomed) {
      const std::int64_t no = before[n].no;
      writer.append({no, "again " + std::to_string(no), notesOf(no)});
      expected.push_back({no, "again " + std::to_string(no), notesOf(no)});
    }
    writer.close();
  }
  if (c.keyed) std::sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) { return a.no < b.no; });
  EXPECT_EQ(readRows(storage), expected);
  EXPECT_EQ(checkTableFiles(storage, kTable), std::vector<std::string>{});
  if (doomed.size() == before.size()) {
    EXPECT_LE(TableReader(storage, kTable).header().fileBlocks, fileBlocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveRecordsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RemoveRecords, WritesEachChangedBlockOnceWhereOneRemoveAtATimeWritesPerRecord) {
  for (bool keyed : {false, true}) {
    MemoryStorage storage;
    fill(storage, keyed);
    std::vector<std::uint32_t> everyOther;
    for (std::uint32_t n = 0; n < kRecords; n += 2) everyOther.push_back(n);
    TableWriter writer(storage, kTable);
    const std::uint16_t blocks = writer.header().usedBlocks;
    storage.writeCalls = 0;
    writer.removeRecords(everyOther);
    EXPECT_EQ(storage.writeCalls, blocks) << (keyed ? "keyed" : "unkeyed");
    writer.close();
    EXPECT_EQ(checkTableFiles(storage, kTable), std::vector<std::string>{});
  }
}

TEST(RemoveRecords, NumbersOutOfOrderOrOfNoRecordAreRefusedBeforeAnyWrite) {
  MemoryStorage storage;
  const std::vector<Row> before = fill(storage, true);
  const std::vector<std::vector<std::uint32_t>> refused = {{3, 2}, {4, 4}, {0, kRecords}};
  TableWriter writer(storage, kTable);
  for (const auto& numbers : refused) {
    storage.writeCalls = 0;
    EXPECT_THROW(writer.removeRecords(numbers), ValueError);
    EXPECT_EQ(storage.writeCalls, 0);
    EXPECT_EQ(writer.header().numRecords, static_cast<std::uint32_t>(kRecords));
  }
  writer.close();
  EXPECT_EQ(readRows(storage), before);
}

// A keyed writer finds a record's block from its index: the right record
// changes at either end of a table of uneven blocks.
TEST(RemoveRecords, AKeyedWriterChangesAndRemovesSingleRecordsByTheIndex) {
  MemoryStorage storage;
  std::vector<Row> rows = fill(storage, true);
  {
    TableWriter writer(storage, kTable);
    writer.update(kRecords - 1, {std::int64_t{kRecords - 1}, std::string("last"), std::string("new memo")});
    writer.remove(0);
    writer.updateLeading(0, {std::int64_t{1}, std::string("first")});
    writer.close();
  }
  rows.back() = {kRecords - 1, "last", "new memo"};
  rows.erase(rows.begin());
  rows.front().name = "first";
  EXPECT_EQ(readRows(storage), rows);
  EXPECT_EQ(checkTableFiles(storage, kTable), std::vector<std::string>{});
}

}  // namespace
}  // namespace dorven::engine
