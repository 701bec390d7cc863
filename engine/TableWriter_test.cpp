// Tables written by the engine read back identical: every scan is compared with
// a plain vector of the rows written.

#include "engine/TableCreation.h"
#include "engine/TableWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/Codec.h"
#include "engine/Dump.h"
#include "engine/Errors.h"
#include "engine/TableReader.h"
#include "platform/testing/MemoryStorage.h"
#include "testing/Samples.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;
using Row = std::vector<Value>;

const std::filesystem::path kTable = "/data/T.DB";

// Opens its own reader, so it sees only what has reached storage. A test with an open writer has
// to flush or close it first.
std::vector<Row> readAll(MemoryStorage& storage, const std::filesystem::path& path = kTable) {
  TableReader table(storage, path);
  std::vector<Row> rows;
  for (RecordCursor c = table.records(); c.next();) {
    Row row;
    for (std::size_t i = 0; i < table.header().fields.size(); ++i) row.push_back(table.value(c.record(), static_cast<int>(i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string describe(const Value& v) {
  return std::visit([](const auto& x) -> std::string {
    using T = std::decay_t<decltype(x)>;
    // Null is told apart from an empty string, and a long string is cut to 40 characters with its
    // full size behind it, so a failing 100000-byte value stays readable.
    if constexpr (std::is_same_v<T, std::monostate>) return "null";
    else if constexpr (std::is_same_v<T, std::string>) return "\"" + x.substr(0, 40) + "\" (" + std::to_string(x.size()) + ")";
    else return std::to_string(x);
  }, v);
}

void expectRowsEqual(const std::vector<Row>& actual, const std::vector<Row>& expected) {
  // A fatal check, because the loops below index the actual rows by the expected count.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t f = 0; f < expected[r].size(); ++f)
      EXPECT_TRUE(actual[r][f] == expected[r][f])
          << "record " << r << " field " << f + 1 << ": " << describe(actual[r][f]) << " != " << describe(expected[r][f]);
}

// Header counters agree with the chain, the free list and the file length.
void expectConsistentHeader(MemoryStorage& storage, const std::filesystem::path& path = kTable) {
  TableReader table(storage, path);
  const TableHeader& h = table.header();
  std::uint32_t records = 0;
  for (RecordCursor c = table.records(); c.next();) ++records;
  EXPECT_EQ(h.numRecords, records);
  const auto& bytes = storage.bytes(path);
  int freeBlocks = 0;
  // The first two bytes of a free block hold the number of the next one, and 0 ends the list.
  for (std::uint16_t b = h.firstFreeBlock; b != 0; b = codec::getU16(&bytes[h.blockOffset(b)])) ++freeBlocks;
  EXPECT_EQ(h.usedBlocks + freeBlocks, h.fileBlocks);
  // The file is the header followed by whole blocks, used and free alike, with nothing after them.
  EXPECT_EQ(bytes.size(), h.headerSize + static_cast<std::size_t>(h.fileBlocks) * h.blockSize());
  // The block count is kept a second time at 0x3A, and the two must agree.
  EXPECT_EQ(codec::getU16(&bytes[0x3A]), h.fileBlocks);
  // Block numbers start at 1, so a first block of 0 stands for a table without records, and for
  // nothing else.
  EXPECT_EQ(h.firstBlock == 0, records == 0);
}

// The order of these 17 fields matters: tests reach BCD as index 5 and the counter as index 11,
// and expect messages that name fields by their 1-based position, such as "field 14 (Bytes)".
TableDefinition everyKindDefinition() {
  TableDefinition definition;
  definition.fields = {{"Text", FieldKind::Alpha, 20},    {"Number", FieldKind::Number, 8},
                 {"Money", FieldKind::Money, 8},    {"Short", FieldKind::Short, 2},
                 {"Long", FieldKind::Long, 4},      {"BCD", FieldKind::Bcd, 2},
                 {"Date", FieldKind::Date, 4},      {"Time", FieldKind::Time, 4},
                 {"Stamp", FieldKind::Timestamp, 8}, {"Memo", FieldKind::Memo, 21},
                 {"Flag", FieldKind::Logical, 1},   {"Counter", FieldKind::AutoIncrement, 4},
                 {"Binary", FieldKind::BinaryBlob, 15}, {"Bytes", FieldKind::Bytes, 8},
                 {"Formatted", FieldKind::FormattedMemo, 10}, {"OLE", FieldKind::Ole, 10},
                 {"Picture", FieldKind::Graphic, 14}};
  return definition;
}

// An appended record starts as zeros, which stand for a blank of every kind
// but BCD: a blank BCD has bytes of its own, in an append as in an update.
TEST(TableWriterTest, AnAppendedBlankBcdHasTheBytesOfABlankBcd) {
  MemoryStorage storage;
  createTable(storage, kTable, everyKindDefinition());
  {
    TableWriter writer(storage, kTable);
    // A row of 17 nulls, so each field takes its blank form.
    writer.append(Row(everyKindDefinition().fields.size()));
    writer.close();
  }
  TableReader table(storage, kTable);
  const FieldDescriptor& bcd = table.header().fields[5];
  ASSERT_EQ(bcd.kind, FieldKind::Bcd);
  // The descriptor's size is the room taken in a record, 17 bytes here, while its sizeByte keeps
  // the declared 2; the encoder needs the latter.
  std::vector<std::uint8_t> blank(static_cast<std::size_t>(bcd.size));
  codec::encodeBcd(blank.data(), bcd.sizeByte, std::nullopt);
  RecordCursor c = table.records();
  ASSERT_TRUE(c.next());
  const std::span<const std::uint8_t> stored = c.record().subspan(bcd.offset, blank.size());
  EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), blank);
  EXPECT_NE(blank, std::vector<std::uint8_t>(blank.size(), 0));  // else this would prove nothing
}

TEST(TableWriterTest, EveryFieldKindReadsBackAsWritten) {
  MemoryStorage storage;
  createTable(storage, kTable, everyKindDefinition());
  // The length is given because the text contains NUL bytes; without it the string would end after
  // the first byte.
  const std::string bytes8("\x01\x00\xFF\x7F\x80\x00\x00\x02", 8);
  // An ordinary row, a row of nulls, and two rows of limits. Memos of 11 and 12 bytes and binaries
  // of 5 and 6 lie on either side of the declared size less ten (21 - 10 and 15 - 10). The time
  // 86399999 is the last millisecond of a day.
  const std::vector<Row> written = {
      {std::string("plain"), 1.5, 12.25, std::int64_t{40}, std::int64_t{40}, std::string("40.00"),
       std::int64_t{719163}, std::int64_t{0}, 63190926671000.0, std::string("short memo"), true, Value{},
       std::string("bin"), bytes8, std::string("rtf"), std::string("ole data"), std::string("BM picture")},
      {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
       Value{}, Value{}, Value{}, Value{}, Value{}},
      {std::string(20, 'x'), -1e300, -0.01, std::int64_t{-32767}, std::int64_t{-2147483647}, std::string("-1.23"),
       std::int64_t{-366}, std::int64_t{86399999}, -366.0 * 86400000 + 3600000, std::string(11, 'm'), false,
       std::int64_t{100}, std::string(5, 'b'), std::string(8, '\xFF'), std::string(3000, 'f'),
       std::string(2048, 'o'), std::string(100000, 'g')},
      {std::string("\xE4\xF6\xFC"), 0.0, 0.0, std::int64_t{32767}, std::int64_t{2147483647},
       std::string("99999999999999999999999999999.99"), std::int64_t{1}, std::int64_t{1}, 0.0,
       std::string(12, 'M'), true, Value{}, std::string(6, 'B'), std::string("\x01\0\0\0\0\0\0\0", 8), std::string(2049, 'F'),
       std::string(4087, 'O'), std::string(4080, 'G')},
  };
  {
    TableWriter writer(storage, kTable);
    for (const Row& row : written) writer.append(row);
    writer.close();
  }
  std::vector<Row> expected = written;
  // A null counter is numbered by the append: 1, then 2. The third row brings its own 100, which
  // is kept, and the fourth null therefore becomes 101.
  expected[0][11] = std::int64_t{1};
  expected[1][11] = std::int64_t{2};
  expected[2][11] = std::int64_t{100};
  expected[3][11] = std::int64_t{101};  // numbering goes on from the highest value given
  expectRowsEqual(readAll(storage), expected);
  expectConsistentHeader(storage);
  // The header holds the last number given out, not the next one.
  EXPECT_EQ(TableReader(storage, kTable).header().autoIncrement, 101u);

  std::ostringstream dump;
  // Dumping the table decodes it along a second path, which must find no value it cannot read.
  EXPECT_EQ(dumpTable(TableReader(storage, kTable), dump).unreadableValues, 0u) << dump.str();
}

TEST(TableWriterTest, BlobsAroundTheLeaderAndBlockLimits) {
  MemoryStorage storage;
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Memo", FieldKind::Memo, 21}, {"Pic", FieldKind::Graphic, 10}};
  createTable(storage, kTable, definition);
  std::vector<Row> model;
  // The sizes step across the limits: 11 is the memo's declared 21 less ten, 4087 is one 4096-byte
  // block less nine, and 8183 is two such blocks less nine. Each limit is followed by the size one
  // above it.
  const std::size_t sizes[] = {1, 10, 11, 12, 16, 17, 100, 2047, 2048, 2049, 4087, 4088, 8183, 8184, 70000};
  std::int64_t id = 0;
  for (std::size_t size : sizes) {
    std::string value(size, '\0');
    // The letter depends on the position and on the size, so data read from the wrong place shows
    // up. A slip of one 4096-byte block, for example, shifts each letter by 20 places of 26 (7 *
    // 4096 mod 26).
    for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    model.push_back({++id, value, value});
  }
  // The lengths run from 12 to 307 in steps of 5 and start again after 60 values. All are above
  // 11, so each needs room in the .MB file.
  for (int i = 0; i < 150; ++i)  // more small values than one suballocated block has entries or chunks
    model.push_back({++id, std::string(static_cast<std::size_t>(12 + i * 5 % 300), static_cast<char>('A' + i % 26)), Value{}});
  {
    TableWriter writer(storage, kTable);
    for (const Row& row : model) writer.append(row);
    writer.close();
  }
  expectRowsEqual(readAll(storage), model);
  const auto& mb = storage.bytes("/data/T.MB");
  // The .MB file grows by whole 4096-byte blocks.
  EXPECT_EQ(mb.size() % 4096, 0u);
  EXPECT_NE(codec::getU32(&mb[0x38]), 0u) << "free-space table lists the suballocated blocks";

  // A second session appends after what the first one wrote.
  {
    TableWriter writer(storage, kTable);
    model.push_back({++id, std::string(30, 'z'), std::string(5000, 'y')});
    // There is no close() here: the row has to reach storage when the writer goes out of scope.
    writer.append(model.back());
  }
  expectRowsEqual(readAll(storage), model);
}

TEST(TableWriterTest, ManyBlocksChangesAndDeletesMatchTheModel) {
  MemoryStorage storage;
  TableDefinition definition;
  // A record takes 4 + 40 + 8 = 52 bytes, so 19 fit in a 1 KiB block and the 5000 rows fill 264
  // blocks.
  definition.blockSizeKiB = 1;
  definition.fields = {{"Key", FieldKind::AutoIncrement, 4}, {"Name", FieldKind::Alpha, 40}, {"Amount", FieldKind::Money, 8}};
  createTable(storage, kTable, definition);
  std::vector<Row> model;
  TableWriter writer(storage, kTable);
  // Enough blocks that appends write several runs of blocks before the flush.
  for (int i = 0; i < 5000; ++i) {
    writer.append({Value{}, "name " + std::to_string(i), i * 0.5});
    model.push_back({std::int64_t{i + 1}, "name " + std::to_string(i), i * 0.5});
  }
  // The writer stays open through the whole test, so each comparison needs a flush before it.
  writer.flush();
  expectRowsEqual(readAll(storage), model);

  // A fixed seed gives the same sequence of changes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    // Drawn from the model's current size, so the number is a valid record as long as table and
    // model agree.
    auto n = static_cast<std::uint32_t>(random() % model.size());
    if (i % 3 == 0) {
      writer.update(n, {Value{}, std::string("changed"), -1.0});
      // Column 0 of the model is left alone: a null counter in an update keeps the record's
      // number, whereas in an append it asks for a new one.
      model[n][1] = std::string("changed");
      model[n][2] = -1.0;
    } else {
      writer.remove(n);
      model.erase(model.begin() + n);
    }
  }
  for (std::uint32_t n = 0; n < 30; ++n) {  // empties the first blocks wholesale
    writer.remove(0);
    model.erase(model.begin());
  }
  writer.flush();
  expectRowsEqual(readAll(storage), model);
  expectConsistentHeader(storage);
  const TableHeader before = TableReader(storage, kTable).header();
  // Without a free block the reuse check below would prove nothing. A block holds 19 records at
  // most, so the 30 removals from the front empty at least the first one.
  ASSERT_NE(before.firstFreeBlock, 0);

  for (int i = 0; i < 50; ++i) {
    writer.append({Value{}, std::string("again"), 1.0});
    // Numbering goes on from 5000 although many records are gone; the numbers of removed records
    // are not given out again.
    model.push_back({std::int64_t{5001 + i}, std::string("again"), 1.0});
  }
  writer.close();
  expectRowsEqual(readAll(storage), model);
  expectConsistentHeader(storage);
  const TableHeader after = TableReader(storage, kTable).header();
  EXPECT_EQ(after.firstFreeBlock, 0) << "freed blocks are reused before the file grows";
  // (50 + 18) / 19 is 50 / 19 rounded up, so the file may grow by no more than the 3 blocks that
  // 50 records fill.
  EXPECT_LE(after.fileBlocks, before.fileBlocks + (50 + 18) / 19);
}

TEST(TableWriterTest, DeletingEverythingLeavesAnEmptyConsistentTable) {
  MemoryStorage storage;
  TableDefinition definition;
  definition.fields = {{"N", FieldKind::Number, 8}};
  createTable(storage, kTable, definition);
  TableWriter writer(storage, kTable);
  for (int i = 0; i < 600; ++i) writer.append({double(i)});
  // Removes the middle record of those left: number 299 of 600 at first, 0 at the end. The blocks
  // therefore empty from the middle outwards, not from one end.
  for (int i = 0; i < 600; ++i) writer.remove(static_cast<std::uint32_t>((599 - i) / 2));
  writer.close();
  EXPECT_TRUE(readAll(storage).empty());
  expectConsistentHeader(storage);
  // With no records left, even number 0 is out of range, and the writer still answers after
  // close().
  EXPECT_THROW(writer.remove(0), ValueError);
}

TEST(TableWriterTest, AppendsAreWrittenManyBlocksPerCall) {
  MemoryStorage storage;
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Name", FieldKind::Alpha, 20}};
  createTable(storage, kTable, definition);
  TableWriter writer(storage, kTable);
  // Reset after the writer is open, so that the writes of creating the table do not count.
  storage.writeCalls = 0;
  for (int i = 0; i < 20000; ++i) writer.append({std::int64_t{i + 1}, std::string("x")});
  // Closing comes before the count is read, since the last partial run and the header are written
  // only by then.
  writer.close();
  const TableHeader h = TableReader(storage, kTable).header();
  // A record takes 24 bytes, so 85 fit in a 2 KiB block, and 20000 records need 236 blocks.
  EXPECT_EQ(h.fileBlocks, (20000 + 85 - 1) / 85);
  // With 236 blocks the limit is 236 / 16 + 3 = 17 calls. Runs of 32 blocks need about 8, so there
  // is some slack, but one write per block would fail.
  EXPECT_LE(storage.writeCalls, h.fileBlocks / 16 + 3) << "32 blocks of 2 KiB per write, the tail and the header";
  std::int64_t expected = 0;
  TableReader table(storage, kTable);
  // Comparing with a running count checks the order as well as the values.
  for (RecordCursor c = table.records(); c.next();) EXPECT_EQ(std::get<std::int64_t>(table.value(c.record(), 0)), ++expected);
  EXPECT_EQ(expected, 20000);
}

TEST(TableWriterTest, AFullTableRefusesTheRecordAndStaysIntact) {
  MemoryStorage storage;
  TableDefinition definition;
  definition.blockSizeKiB = 1;
  // A record takes 4 + 3 * 255 + 200 = 969 bytes, so a 1 KiB block holds just one and the second
  // append needs a new block.
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Pad", FieldKind::Alpha, 255}, {"Pad2", FieldKind::Alpha, 255},
                 {"Pad3", FieldKind::Alpha, 255}, {"Pad4", FieldKind::Alpha, 200}};
  createTable(storage, kTable, definition);
  {
    TableWriter writer(storage, kTable);
    writer.append({std::int64_t{1}});
  }
  // A reference into the storage, so the two edits below change the stored file itself.
  auto& bytes = storage.bytes(kTable);
  codec::putU16(&bytes[0x0C], 0xFFFF);  // pretend every block number is taken
  codec::putU16(&bytes[0x3A], 0xFFFF);
  // A copy, unlike the reference above, and taken after the edits, so it is the state the refused
  // append must leave behind.
  const auto before = bytes;
  // Opened only after the edits, so that the writer starts from the altered header.
  TableWriter writer(storage, kTable);
  try {
    writer.append({std::int64_t{2}});
    ADD_FAILURE() << "appended to a full table";
  } catch (const TableFullError& e) {
    EXPECT_STREQ(e.what(), "/data/T.DB: table is full");
  }
  // After a refused append, closing must not write anything, not even a fresh header.
  writer.close();
  EXPECT_EQ(storage.bytes(kTable), before);
}

TEST(TableWriterTest, BadValuesAreRefusedAndChangeNothing) {
  MemoryStorage storage;
  createTable(storage, kTable, everyKindDefinition());
  TableWriter writer(storage, kTable);
  // A row may be shorter than the field list, as here; one with more values than fields is
  // refused, as the last case shows.
  writer.append({std::string("keep")});
  struct Case { Row row; const char* message; };
  // Nulls lead up to the one bad value in each row. Several values are just past a limit: 21
  // characters for 20, three decimals for two, 86400000 for a time whose last value is 86399999,
  // and 9 bytes for 8.
  const Case cases[] = {
      {{std::string(21, 'x')}, "field 1 (Text): text of 21 characters"},
      {{std::int64_t{5}}, "field 1 (Text) expects text"},
      {{Value{}, std::string("1")}, "field 2 (Number) expects a number"},
      {{Value{}, Value{}, Value{}, std::int64_t{40000}}, "field 4 (Short): 40000 is outside"},
      {{Value{}, Value{}, Value{}, Value{}, Value{}, std::string("1.234")}, "field 6 (BCD)"},
      {{Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, std::int64_t{86400000}}, "field 8 (Time)"},
      {{Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
        Value{}, Value{}, std::string(9, 'y')}, "field 14 (Bytes)"},
      {Row(18, Value{}), "18 values for 17 fields"},
  };
  for (const Case& c : cases) {
    try {
      writer.append(c.row);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  writer.close();
  auto rows = readAll(storage);
  ASSERT_EQ(rows.size(), 1u);
  // The one accepted row took number 1, so the refused rows used up no counter values.
  EXPECT_EQ(TableReader(storage, kTable).header().autoIncrement, 1u);
}

TEST(TableWriterTest, ImpossibleDefinitionsAreRefused) {
  auto definitionWith = [](std::vector<FieldDefinition> fields, std::uint8_t version = 12) {
    TableDefinition definition;
    definition.fields = std::move(fields);
    definition.fileVersionId = version;
    return definition;
  };
  struct Case { TableDefinition definition; const char* message; };
  // Field names are compared without regard to case, so "A" and "a" clash. The last definition
  // needs 9 * 255 = 2295 bytes a record, more than a 2 KiB block.
  const Case cases[] = {
      {definitionWith({}), "1 to 255 fields"},
      {definitionWith({{"A", FieldKind::Alpha, 10}, {"a", FieldKind::Long, 4}}), "appears twice"},
      {definitionWith({{"", FieldKind::Alpha, 10}}), "1 to 25 characters"},
      {definitionWith({{"A", FieldKind::Alpha, 0}}), "outside 1..255"},
      {definitionWith({{"A", FieldKind::Long, 4}}, 9), "needs level 5"},
      {definitionWith({{"A", FieldKind::Alpha, 255}, {"B", FieldKind::Alpha, 255}, {"C", FieldKind::Alpha, 255},
                 {"D", FieldKind::Alpha, 255}, {"E", FieldKind::Alpha, 255}, {"F", FieldKind::Alpha, 255},
                 {"G", FieldKind::Alpha, 255}, {"H", FieldKind::Alpha, 255}, {"I", FieldKind::Alpha, 255}}),
       "does not fit a block"},
  };
  MemoryStorage storage;
  for (const Case& c : cases) {
    try {
      createTable(storage, kTable, c.definition);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Each attempt used this path, so a definition has to be refused before a file is made.
  EXPECT_FALSE(storage.exists(kTable));
}

TEST(TableWriterTest, CreatedHeaderFollowsTheEnginesLayout) {
  MemoryStorage storage;
  TableDefinition definition = everyKindDefinition();
  createTable(storage, kTable, definition);
  const auto& b = storage.bytes(kTable);
  // A new table is its header alone; no data block exists until a record is appended.
  ASSERT_EQ(b.size(), 2048u);
  const std::size_t n = definition.fields.size();
  std::size_t names = 0;
  for (const FieldDefinition& f : definition.fields) names += f.name.size() + 1;
  // Where the field numbers start, behind parts that grow with the field count and the names. Here
  // the names with their NULs take 102 bytes, so it is 120 + 34 + 4 + 68 + 261 + 102 = 589.
  const std::size_t fieldNumbers = 0x78 + 2 * n + 4 + 4 * n + 261 + names;
  EXPECT_EQ(b[0x04], 2);
  EXPECT_EQ(codec::getU32(&b[0x25]), 0xFF00FF00u);
  EXPECT_EQ(codec::getU16(&b[0x3E]), 0x0F1F);
  EXPECT_EQ(b[0x56], 0x20);
  EXPECT_EQ(codec::getU16(&b[0x58]), 0x010C);
  EXPECT_EQ(codec::getU16(&b[0x64]), n + 1);
  // This offset and the one at 0x6E count from 0x58, so 589 is stored as 501 and the end of the
  // field numbers, 623, as 535. The value at 0x51 counts from the start of the file.
  EXPECT_EQ(codec::getU16(&b[0x66]), fieldNumbers - 0x58);
  EXPECT_EQ(codec::getU16(&b[0x6E]), fieldNumbers + 2 * n - 0x58);
  EXPECT_EQ(codec::getU16(&b[0x51]), fieldNumbers + 2 * n + 9);  // "ANSIINTL" and its NUL
  // Field numbers are 1-based and two bytes each, so the last of them equals the field count.
  EXPECT_EQ(codec::getU16(&b[fieldNumbers + 2 * (n - 1)]), n);
  const auto& mb = storage.bytes("/data/T.MB");
  // The definition has memo and other blob fields, so a .MB file of one 4096-byte block is created
  // along with the table.
  ASSERT_EQ(mb.size(), 4096u);
  EXPECT_EQ(codec::getU16(&mb[0x13]), 0x0800);

  TableHeader h = TableReader(storage, kTable).header();
  EXPECT_EQ(h.fields.size(), n);
  // The BCD field was declared with 2, which is its number of decimals; in a record it takes 17
  // bytes.
  EXPECT_EQ(h.fields[5].size, 17);
  EXPECT_EQ(h.sortOrderName, "ANSIINTL");
  EXPECT_EQ(h.tableName, "T.DB");
}

TEST(TableWriterTest, TablesThatMustNotBeChangedAreRefused) {
  DORVEN_REQUIRE_SAMPLES();
  auto load = [](const char* name) {
    std::ifstream in(testsupport::samplesDir() / name, std::ios::binary);
    return MemoryStorage::Bytes(std::istreambuf_iterator<char>(in), {});
  };
  MemoryStorage storage;
  auto of = load("of_cp866.db");
  of[0x38] = 1;
  storage.put("/s/protected.db", of);
  EXPECT_THROW(TableWriter(storage, "/s/protected.db"), NotWritableError);
  // Each mark is cleared before the next is set, so each refusal has a single cause.
  of[0x38] = 0;
  of[0x14] = 1;
  storage.put("/s/repair.db", of);
  EXPECT_THROW(TableWriter(storage, "/s/repair.db"), NotWritableError);
  of[0x14] = 0;
  codec::putU32(&of[0x5C], 7);
  storage.put("/s/locked.db", of);
  EXPECT_THROW(TableWriter(storage, "/s/locked.db"), PasswordProtectedError);
}

TEST(TableWriterTest, AppendsToARealEngineTableKeepItsOtherBytes) {
  DORVEN_REQUIRE_SAMPLES();
  std::ifstream in(testsupport::samplesDir() / "of_cp866.db", std::ios::binary);
  MemoryStorage storage;
  storage.put("/s/of.db", MemoryStorage::Bytes(std::istreambuf_iterator<char>(in), {}));
  std::vector<Row> model = readAll(storage, "/s/of.db");
  // A copy from before the session, to compare the header with afterwards.
  const auto original = storage.bytes("/s/of.db");
  {
    TableWriter writer(storage, "/s/of.db");
    Row row(19, Value{});
    row[0] = std::string("new");
    row[4] = std::int64_t{738000};
    // The writer's scope ends without close(), so the ten rows are written as it is destroyed.
    for (int i = 0; i < 10; ++i) writer.append(row);
    for (int i = 0; i < 10; ++i) model.push_back(row);
  }
  expectRowsEqual(readAll(storage, "/s/of.db"), model);
  expectConsistentHeader(storage, "/s/of.db");
  const auto& now = storage.bytes("/s/of.db");
  // Starts at 0x58 because the bytes before it include counters that an append has to change, such
  // as the block count at 0x3A.
  for (std::size_t i = 0x58; i < 2048; ++i) {
    if (i >= 0x60 && i <= 0x63) continue;  // the time of writing
    ASSERT_EQ(now[i], original[i]) << "header byte " << i;
  }
}

}  // namespace
}  // namespace dorven::engine
