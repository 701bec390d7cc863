// Keyed tables: records stay in key order across block splits, duplicates are
// refused, and the .PX describes the data blocks. Compared with a std::map.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "engine/Codec.h"
#include "engine/Errors.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"
#include "testing/Samples.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;

const std::filesystem::path kTable = "/k/K.DB";
const std::filesystem::path kIndex = "/k/K.PX";

// Opens a reader of its own, so the rows come from storage and not from what a writer still holds.
// The Long key is fetched as a 64-bit integer, the type integers are decoded to whatever their
// stored width.
std::vector<std::pair<std::int64_t, std::string>> readRows(MemoryStorage& storage) {
  TableReader table(storage, kTable);
  std::vector<std::pair<std::int64_t, std::string>> rows;
  for (RecordCursor c = table.records(); c.next();)
    rows.emplace_back(std::get<std::int64_t>(table.value(c.record(), 0)), std::get<std::string>(table.value(c.record(), 1)));
  return rows;
}

// High byte first with the top bit flipped: bytes 0x81 0x02 give 0x8102, and the XOR leaves
// 0x0102, which is 258.
std::uint16_t indexNumber(const std::uint8_t* p) { return static_cast<std::uint16_t>(((p[0] << 8) | p[1]) ^ 0x8000); }

// Walks the .PX from its root down to level 1 and checks every entry against the
// data blocks: first key, block number and record count, in chain order.
void expectIndexMatchesData(MemoryStorage& storage, const std::filesystem::path& db, const std::filesystem::path& pxPath) {
  TableReader table(storage, db);
  const TableHeader& h = table.header();
  int keyBytes = 0;
  // The key fields are the leading fields of a record, so their sizes add up to the length of the
  // prefix copied as firstKey below.
  for (int i = 0; i < h.primaryKeyFields; ++i) keyBytes += h.fields[i].size;
  const auto& dbBytes = storage.bytes(db);
  struct Block { std::uint16_t number; std::vector<std::uint8_t> firstKey; int records; };
  std::vector<Block> chain;
  for (std::uint16_t b = h.firstBlock; b != 0; b = codec::getU16(&dbBytes[h.blockOffset(b)])) {
    const std::uint8_t* block = &dbBytes[h.blockOffset(b)];
    // The stored word is the distance from the first record to the last. With 204-byte records 612
    // gives 612 / 204 + 1 = 4, and -204 gives 0.
    int records = static_cast<std::int16_t>(codec::getU16(block + 4)) / h.recordSize + 1;
    chain.push_back({b, {block + 6, block + 6 + keyBytes}, records});
  }

  const auto& px = storage.bytes(pxPath);
  ASSERT_EQ(px[0x04], 1);
  ASSERT_EQ(codec::getU16(&px[0x00]), keyBytes + 6);
  const int pxBlockSize = px[0x05] * 1024;
  const int levels = px[0x20];
  EXPECT_EQ(codec::getU16(&px[0x21]), h.primaryKeyFields);
  EXPECT_EQ(px[0x2C], dbBytes[0x2D]);
  EXPECT_EQ(px.size(), 2048u + codec::getU16(&px[0x0C]) * static_cast<std::size_t>(pxBlockSize));
  if (chain.empty()) {
    EXPECT_EQ(levels, 0);
    return;
  }
  // Goes down one level per round: current holds the blocks of this level from left to right, and
  // below gathers the children they name for the next round. entry starts again at 0 for each
  // level but runs on across its blocks, so at level 1 it is the position in the chain.
  std::vector<std::uint16_t> current = {codec::getU16(&px[0x1E])};
  for (int level = levels; level >= 1; --level) {
    std::vector<std::uint16_t> below;
    std::size_t entry = 0;
    for (std::uint16_t pxBlock : current) {
      const std::uint8_t* block = &px[2048 + (pxBlock - 1) * static_cast<std::size_t>(pxBlockSize)];
      int count = static_cast<std::int16_t>(codec::getU16(block + 4)) / (keyBytes + 6) + 1;
      for (int i = 0; i < count; ++i, ++entry) {
        const std::uint8_t* r = block + 6 + i * (keyBytes + 6);
        below.push_back(indexNumber(r + keyBytes));
        if (level == 1) {
          // An ASSERT and not an EXPECT, because it has to leave the function before chain is
          // indexed past its end.
          ASSERT_LT(entry, chain.size());
          EXPECT_EQ(below.back(), chain[entry].number);
          EXPECT_EQ(indexNumber(r + keyBytes + 2), chain[entry].records);
          EXPECT_TRUE(std::equal(r, r + keyBytes, chain[entry].firstKey.begin())) << "entry " << entry;
        }
      }
    }
    if (level == 1) {
      // The loop above finds wrong or surplus entries; this finds data blocks at the chain's end
      // that no entry names.
      EXPECT_EQ(entry, chain.size());
    }
    current = below;
  }
}

TableDefinition keyedDefinition() {
  TableDefinition definition;
  definition.blockSizeKiB = 1;
  definition.keyFields = 1;
  // A record takes 4 + 200 = 204 bytes, so the 1018 bytes behind the header of a 1 KiB block hold
  // four, and a few hundred rows already force many splits.
  definition.fields = {{"Key", FieldKind::Long, 4}, {"Text", FieldKind::Alpha, 200}};
  return definition;
}

TEST(KeyedTableWriterTest, RecordsStayInKeyOrderThroughSplitsAndTheIndexFollows) {
  MemoryStorage storage;
  createTable(storage, kTable, keyedDefinition());
  expectIndexMatchesData(storage, kTable, kIndex);
  std::map<std::int64_t, std::string> model;
  std::mt19937 random(11);
  {
    TableWriter writer(storage, kTable);
    for (int i = 0; i < 800; ++i) {
      // Keys run from -2500 to 2499, negative ones included, and 800 draws from 5000 values can
      // repeat, which leads into the refusal below. The fixed seed gives the same keys on every
      // run.
      std::int64_t key = static_cast<std::int64_t>(random() % 5000) - 2500;
      const std::string text = std::to_string(i);
      if (model.count(key)) {
        EXPECT_THROW(writer.append({key, text}), KeyViolationError);
        continue;
      }
      const std::uint32_t number = writer.append({key, text});
      model[key] = text;
      // The distance in the map is the count of smaller keys, which is the number the record
      // should get. With keys -5, 3 and 9 present, 4 becomes number 2.
      EXPECT_EQ(number, static_cast<std::uint32_t>(std::distance(model.begin(), model.find(key))))
          << "the record's number in key order";
    }
    writer.close();
  }
  std::vector<std::pair<std::int64_t, std::string>> expected(model.begin(), model.end());
  EXPECT_EQ(readRows(storage), expected);
  EXPECT_GE(storage.bytes(kIndex)[0x20], 2) << "enough blocks for a second index level";
  expectIndexMatchesData(storage, kTable, kIndex);
}

// Records so long that a block holds only a few: a split must leave every
// block within its capacity, one record a block included, wherever the key lands.
TEST(KeyedTableWriterTest, LongRecordsSplitWithinTheBlockWhereverTheKeyLands) {
  struct Case {
    int textSize;
    int recordsPerBlock;
  };
  // With the 4-byte key and the 255-byte pad the records take 514, 359 and 309 bytes, and 1018
  // bytes of block space hold 1, 2 and 3 of them.
  for (const Case c : {Case{255, 1}, Case{100, 2}, Case{50, 3}}) {
    SCOPED_TRACE(c.recordsPerBlock);
    MemoryStorage storage;
    TableDefinition definition = keyedDefinition();
    definition.fields = {{"Key", FieldKind::Long, 4}, {"Text", FieldKind::Alpha, c.textSize}, {"Pad", FieldKind::Alpha, 255}};
    createTable(storage, kTable, definition);
    ASSERT_EQ(TableReader(storage, kTable).header().recordsPerBlock(), c.recordsPerBlock);
    std::map<std::int64_t, std::string> model;
    std::mt19937 random(5);
    {
      TableWriter writer(storage, kTable);
      for (std::int64_t key : {10, 30, 20, 5, 25, 40, 35, 15}) {
        writer.append({key, std::to_string(key)});
        model[key] = std::to_string(key);
      }
      for (int i = 0; i < 120; ++i) {
        // The added 100 keeps these keys clear of the eight above, whose highest is 40.
        const std::int64_t key = static_cast<std::int64_t>(random() % 1000) + 100;
        if (model.count(key)) continue;
        writer.append({key, std::to_string(key)});
        model[key] = std::to_string(key);
      }
      writer.close();
    }
    const std::vector<std::pair<std::int64_t, std::string>> expected(model.begin(), model.end());
    EXPECT_EQ(readRows(storage), expected);
    expectIndexMatchesData(storage, kTable, kIndex);
  }
}

TEST(KeyedTableWriterTest, AppendsInKeyOrderWriteEachBlockOnceAndInsertsBetweenStayInOrder) {
  MemoryStorage storage;
  TableDefinition definition = keyedDefinition();
  definition.fields[1].sizeByte = 20;  // 42 records a block
  createTable(storage, kTable, definition);
  std::map<std::int64_t, std::string> model;
  TableWriter writer(storage, kTable);
  // Reset after the table is created and opened, so that only the writes of the appends and the
  // flush are counted.
  storage.writeCalls = 0;
  for (std::int64_t key = 0; key < 4000; key += 2) {
    writer.append({key, std::to_string(key)});
    model[key] = std::to_string(key);
  }
  writer.flush();
  const int blocks = TableReader(storage, kTable).header().fileBlocks;
  // 2000 records at 42 a block need at least 48 blocks. With exactly 48 the bound is 106 writes,
  // far below the 2000 that one write per record would cost.
  EXPECT_LE(storage.writeCalls, 2 * blocks + 10) << "a block is written when split, not per record; then index, header";
  // Between the held block's keys and elsewhere, with a reader in between.
  for (std::int64_t key : {3999, 1, 2001, 3997, 5}) {
    writer.append({key, std::to_string(key)});
    model[key] = std::to_string(key);
    // The writer is still open here, so this shows that a reader sees the row just appended
    // without a flush or close in between.
    if (key == 2001) {
      EXPECT_EQ(readRows(storage).size(), model.size());
    }
  }
  writer.close();
  const std::vector<std::pair<std::int64_t, std::string>> expected(model.begin(), model.end());
  EXPECT_EQ(readRows(storage), expected);
  expectIndexMatchesData(storage, kTable, kIndex);
}

TEST(KeyedTableWriterTest, ChangesAndDeletesKeepTheOrder) {
  MemoryStorage storage;
  createTable(storage, kTable, keyedDefinition());
  std::map<std::int64_t, std::string> model;
  TableWriter writer(storage, kTable);
  for (std::int64_t k = 1; k <= 200; ++k) {
    EXPECT_EQ(writer.append({k * 10, std::string("v")}), static_cast<std::uint32_t>(k - 1)) << "ascending keys append";
    model.emplace(k * 10, "v");
  }
  writer.update(4, {std::int64_t{50}, std::string("same key")});
  model[50] = "same key";
  // Key 10 becomes 1005 and moves between 1000 and 1010. The records before its new place each
  // drop by one number, so 20 is now record 0 and 30 is record 1, which the clash below counts on.
  writer.update(0, {std::int64_t{1005}, std::string("moved")});
  model.erase(10);
  model[1005] = "moved";
  try {
    writer.update(1, {std::int64_t{40}, std::string("clash")});  // record 1 holds 30, 40 exists
    ADD_FAILURE() << "changed a key into an existing one";
  } catch (const KeyViolationError& e) {
    EXPECT_STREQ(e.what(), "Key violation");
  }
  // Record 0 holds the smallest key after every delete, which is why the model drops its first
  // element each time.
  for (int i = 0; i < 60; ++i) {
    writer.remove(0);
    model.erase(model.begin());
  }
  writer.close();
  std::vector<std::pair<std::int64_t, std::string>> expected(model.begin(), model.end());
  EXPECT_EQ(readRows(storage), expected);
  expectIndexMatchesData(storage, kTable, kIndex);
}

TEST(KeyedTableWriterTest, AddingToARealKeyedTableKeepsItsIndexValid) {
  DORVEN_REQUIRE_SAMPLES();
  std::ifstream in(testsupport::samplesDir() / "biolife.db", std::ios::binary);
  std::ifstream mb(testsupport::samplesDir() / "biolife.mb", std::ios::binary);
  MemoryStorage storage;
  // Only the table and its .mb are put into storage, so the .px compared at the end is the one the
  // writer made.
  storage.put("/s/biolife.db", MemoryStorage::Bytes(std::istreambuf_iterator<char>(in), {}));
  storage.put("/s/biolife.mb", MemoryStorage::Bytes(std::istreambuf_iterator<char>(mb), {}));
  {
    TableWriter writer(storage, "/s/biolife.db");
    EXPECT_THROW(writer.append({90020.0}), KeyViolationError);
    writer.append({90025.0, std::string("New"), Value{}, Value{}, Value{}, Value{}, std::string(300, 'n')});
    writer.append({1.0});
    writer.close();
  }
  TableReader table(storage, "/s/biolife.db");
  std::vector<double> keys;
  for (RecordCursor c = table.records(); c.next();) keys.push_back(std::get<double>(table.value(c.record(), 0)));
  ASSERT_EQ(keys.size(), 30u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys[0], 1.0);
  // 1.0 sorts first and 90025 lands third, so one key of the sample lies between them.
  EXPECT_EQ(keys[2], 90025.0);
  expectIndexMatchesData(storage, "/s/biolife.db", "/s/biolife.px");
}

}  // namespace
}  // namespace dorven::engine
