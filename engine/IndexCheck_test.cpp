// The checker passes the tables the writer makes, keyed and unkeyed, after
// inserts, splits and deletes, and names each damage done on purpose.

#include "engine/IndexCheck.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/Codec.h"
#include "engine/TableCreation.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;

const std::filesystem::path kDb = "/data/T.DB";
const std::filesystem::path kPx = "/data/T.PX";

// A keyed table of many blocks, a two-level .PX (1 KiB index blocks hold few
// wide keys), records inserted out of order and some deleted.
void writeKeyedTable(MemoryStorage& storage) {
  TableDefinition definition;
  definition.fields = {{"Key", FieldKind::Alpha, 120}, {"Serial", FieldKind::AutoIncrement, 4}, {"Amount", FieldKind::Number, 8}};
  definition.keyFields = 1;
  definition.blockSizeKiB = 1;
  createTable(storage, kDb, definition);
  TableWriter writer(storage, kDb);
  for (int i = 0; i < 400; ++i) {
    char key[16];
    // 7919 and 400 share no factor, so i * 7919 % 400 takes each value from 0 to 399 once, in
    // scrambled order: 0, 319, 238 and so on. A repeated key would be refused.
    std::snprintf(key, sizeof key, "k%05d", (i * 7919) % 400);
    writer.append({std::string(key), Value{}, i * 0.5});
  }
  // Record numbers close up after each delete. Removing 0, then 3, then 6 takes away the records
  // first numbered 0, 4 and 8, so the gaps spread evenly up to the one first numbered 236.
  for (std::uint32_t n = 0; n < 60; ++n) writer.remove(n * 3);
  writer.close();
}

std::vector<std::string> problemsOf(MemoryStorage& storage) { return checkTableFiles(storage, kDb); }

TEST(IndexCheckTest, TablesTheWriterMakesFollowTheFormat) {
  MemoryStorage storage;
  writeKeyedTable(storage);
  // With a single level the walk would have no parent entries to compare with their children, and
  // those checks would pass untested.
  ASSERT_GT(storage.bytes(kPx)[0x20], 1) << "the test wants an index of more than one level";
  EXPECT_EQ(problemsOf(storage), std::vector<std::string>{});

  MemoryStorage unkeyed;
  TableDefinition definition;
  definition.fields = {{"Text", FieldKind::Alpha, 200}, {"Count", FieldKind::Short, 2}};
  createTable(unkeyed, kDb, definition);
  EXPECT_EQ(checkTableFiles(unkeyed, kDb), std::vector<std::string>{});
  TableWriter writer(unkeyed, kDb);
  for (int i = 0; i < 100; ++i) writer.append({std::string(150, 'a' + i % 26), std::int64_t{i}});
  // The same number is removed thirty times, so a run of neighbours goes, those first numbered 10
  // to 39.
  for (int i = 0; i < 30; ++i) writer.remove(10);  // empties blocks onto the free list
  writer.close();
  EXPECT_EQ(checkTableFiles(unkeyed, kDb), std::vector<std::string>{});
}

// The expected text has to occur in just one of the problems, since a single damage can break
// several rules at once.
struct Damage {
  const char* title;
  std::function<void(MemoryStorage&)> apply;
  const char* expected;  // a part of one problem's text
};

void add16(std::vector<std::uint8_t>& b, std::size_t at, int delta) {
  codec::putU16(&b[at], static_cast<std::uint16_t>(codec::getU16(&b[at]) + delta));
}

TEST(IndexCheckTest, EachDamageIsNamed) {
  const Damage damages[] = {
      {"record count", [](MemoryStorage& s) { add16(s.bytes(kDb), 0x06, 1); }, "numRecords"},
      {"used blocks", [](MemoryStorage& s) { add16(s.bytes(kDb), 0x0A, -1); }, "usedBlocks"},
      {"last block", [](MemoryStorage& s) { add16(s.bytes(kDb), 0x10, -1); }, "lastBlock"},
      {"maxBlocks", [](MemoryStorage& s) { add16(s.bytes(kDb), 0x3A, 1); }, "maxBlocks"},
      {"keyed marker", [](MemoryStorage& s) { codec::putU32(&s.bytes(kDb)[0x16], 0); }, "0x16"},
      {"word 0x3E", [](MemoryStorage& s) { s.bytes(kDb)[0x3E] = 0; }, "0x3E"},
      {"auto-increment", [](MemoryStorage& s) { codec::putU32(&s.bytes(kDb)[0x49], 3); }, "auto-increment counter"},
      {"file length", [](MemoryStorage& s) { s.bytes(kDb).resize(s.bytes(kDb).size() + 1024); }, "file length"},
      {"level byte", [](MemoryStorage& s) { s.bytes(kDb)[0x58] = 0x09; }, "0x58/0x5A"},
      {"index stamp", [](MemoryStorage& s) { s.bytes(kPx)[0x2C] ^= 0xFF; }, "stamp 0x2C"},
      {"index entry count", [](MemoryStorage& s) { add16(s.bytes(kPx), 0x06, 1); }, "entry count"},
      {"index loop",
       [](MemoryStorage& s) {
         // The root's first entry points back at the root.
         auto& px = s.bytes(kPx);
         const int root = codec::getU16(&px[0x1E]);
         // A 6-byte block header, then the 120-byte key, then the child number. The two bytes set
         // below are what indexNumber undoes: root 5 is written as 0x80 0x05. The walk enters the
         // root again one level lower, and its total there does not fit the entry's count.
         std::uint8_t* child = &px[2048 + (root - 1) * 1024 + 6 + 120];
         child[0] = static_cast<std::uint8_t>(0x80 | (root >> 8));
         child[1] = static_cast<std::uint8_t>(root);
       },
       "count is not the sum of its child's"},
      {"index cut short", [](MemoryStorage& s) { s.bytes(kPx).resize(2048 + 512); }, "outside the file"},
      {"no index", [](MemoryStorage& s) { s.files.erase(kPx.string()); }, "without a .PX"},
      {"level-1 count",
       [](MemoryStorage& s) {
         // The first level-1 entry's count: key (120 bytes), block, count.
         auto& px = s.bytes(kPx);
         // The child number takes the two bytes after the key and the count the next two, high
         // byte first, so + 3 is the count's low byte.
         px[2048 + 6 + 120 + 3] += 1;
       },
       "level-1 entry 1: count"},
      {"level-1 key",
       [](MemoryStorage& s) {
         auto& px = s.bytes(kPx);
         // The first key byte stays 'k'; 'z' replaces the digit behind it in the index's copy
         // alone, so the two copies differ.
         px[2048 + 6 + 1] = 'z';
       },
       "key is not the first key"},
      {"record order",
       [](MemoryStorage& s) {
         auto& db = s.bytes(kDb);
         const std::size_t first = 2048 + 6;  // block 1, record 1
         // 'z' sorts above the digits, so record 1 now lies above record 2, and the complaint
         // comes at record 2.
         db[first + 1] = 'z';
       },
       "key not above"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.title);
    // A fresh table per case, so no damage carries over to the next.
    MemoryStorage storage;
    writeKeyedTable(storage);
    d.apply(storage);
    const std::vector<std::string> problems = problemsOf(storage);
    const bool named = std::any_of(problems.begin(), problems.end(),
                                   [&](const std::string& p) { return p.find(d.expected) != std::string::npos; });
    EXPECT_TRUE(named) << "expected \"" << d.expected << "\" in " << ::testing::PrintToString(problems);
  }
}

}  // namespace
}  // namespace dorven::engine
