// Secondary indexes follow their table: rebuilt from the records (sorted on
// their fields, each record's data block as the hint, an index over them), or
// removed with a warning naming the files when their order is not known.

#include "engine/SecondaryIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/IndexCheck.h"
#include "engine/Restructure.h"
#include "engine/testing/RewriteTestTables.h"
#include "platform/testing/MemoryStorage.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using platform::hostStorage;

std::vector<std::uint8_t> readFile(const fs::path& p) {
  auto f = hostStorage().openRead(p);
  std::vector<std::uint8_t> bytes(f->size());
  f->readAt(0, bytes);
  return bytes;
}

// The (value, id, block) triples of a .Xnn over a short or money field and a
// long key, in chain order.
struct Entry {
  std::vector<std::uint8_t> value;
  std::int32_t id;
  int block;
};

std::vector<Entry> readIndex(const fs::path& x, int valueSize) {
  const std::vector<std::uint8_t> b = readFile(x);
  const int recordSize = codec::getU16(&b[0]);
  const int headerSize = codec::getU16(&b[2]);
  const int blockSize = b[5] * 1024;
  std::vector<Entry> entries;
  for (std::uint16_t block = codec::getU16(&b[0x0E]); block != 0;) {
    const std::uint8_t* p = &b[headerSize + (block - 1) * blockSize];
    const int records = static_cast<std::int16_t>(codec::getU16(p + 4)) / recordSize + 1;
    for (int r = 0; r < records; ++r) {
      const std::uint8_t* rec = p + kDataBlockHeaderSize + r * recordSize;
      entries.push_back({{rec, rec + valueSize}, *codec::decodeLong(rec + valueSize), *codec::decodeShort(rec + valueSize + 4)});
    }
    block = codec::getU16(p);
  }
  return entries;
}

// Where each id lies: its data block in the table.
std::map<std::int32_t, int> blocksOfIds(const fs::path& db) {
  const TableHeader h = TableReader(hostStorage(), db).header();
  const std::vector<std::uint8_t> b = readFile(db);
  std::map<std::int32_t, int> where;
  for (std::uint16_t block = h.firstBlock; block != 0;) {
    const std::uint8_t* p = &b[h.blockOffset(block)];
    const int records = static_cast<std::int16_t>(codec::getU16(p + 4)) / h.recordSize + 1;
    for (int r = 0; r < records; ++r) where[*codec::decodeLong(p + kDataBlockHeaderSize + r * h.recordSize)] = block;
    block = codec::getU16(p);
  }
  return where;
}

void expectIndexMatchesTable(const fs::path& db, const fs::path& x, int valueSize) {
  const std::vector<Entry> entries = readIndex(x, valueSize);
  const std::map<std::int32_t, int> where = blocksOfIds(db);
  ASSERT_EQ(entries.size(), where.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].block, where.at(entries[i].id)) << "id " << entries[i].id;
    if (i > 0) {
      const int order = std::memcmp(entries[i - 1].value.data(), entries[i].value.data(), valueSize);
      EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].id < entries[i].id)) << "entry " << i;
    }
  }
  const std::vector<std::uint8_t> y = readFile(fs::path(x).replace_extension(".Y" + x.extension().string().substr(2)));
  EXPECT_EQ(y[0x04], 4);
  EXPECT_EQ(codec::getU16(&y[0x00]), valueSize + 4 + 6);  // all fields but the hint, then the index numbers
  EXPECT_EQ(readFile(x)[0x2E], readFile(db)[0x2E]);
}

class SecondaryIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeKeyedTable(hostStorage(), db_, 300);
    addEmptySecondaryIndex(hostStorage(), db_, 3);  // Qty, short
    addEmptySecondaryIndex(hostStorage(), db_, 2);  // Amount, money
  }
  TempFolder folder_;
  fs::path db_ = folder_.path() / "CUST.DB";
};

TEST_F(SecondaryIndexTest, NumericIndexesAreRebuiltAfterRecordsMove) {
  EXPECT_TRUE(rebuildSecondaryIndexes(hostStorage(), db_).empty());
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X04", 2);
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X03", 8);
  EXPECT_TRUE(packTable(hostStorage(), db_).empty());
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X04", 2);
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"More", FieldKind::Short, 2}).empty());
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X03", 8);
}

TEST_F(SecondaryIndexTest, IndexesThatCannotBeRebuiltAreRemovedWithAWarning) {
  addEmptySecondaryIndex(hostStorage(), db_, 1);  // Name: alpha under the table's language order
  const Warnings warnings = rebuildSecondaryIndexes(hostStorage(), db_);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("CUST.X02 and CUST.Y02 removed"), std::string::npos) << warnings[0];
  EXPECT_FALSE(fs::exists(folder_.path() / "CUST.X02"));
  EXPECT_FALSE(fs::exists(folder_.path() / "CUST.Y02"));

  // Qty becomes text, which sorts by the table's language order.
  std::vector<NewField> fields = currentFields(TableReader(hostStorage(), db_).header());
  fields[3].definition = {"Qty", FieldKind::Alpha, 10};
  const Warnings changed = restructureTable(hostStorage(), db_, fields);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_NE(changed[0].find("CUST.X04 and CUST.Y04 removed: field \"Qty\" sorts by the table's language order"),
            std::string::npos)
      << changed[0];
  EXPECT_FALSE(fs::exists(folder_.path() / "CUST.X04"));
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X03", 8);
}

// Widening a field keeps its index: rebuilt over the new type, beside the
// other index of the table, both following the format.
TEST_F(SecondaryIndexTest, AnIndexOnAWidenedFieldIsRebuiltWithTheNewType) {
  std::vector<NewField> fields = currentFields(TableReader(hostStorage(), db_).header());
  fields[3].definition = {"Qty", FieldKind::Long, 4};
  EXPECT_TRUE(restructureTable(hostStorage(), db_, fields).empty());
  const fs::path x = folder_.path() / "CUST.X04";
  expectIndexMatchesTable(db_, x, 4);
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X03", 8);
  EXPECT_TRUE(checkTableFiles(hostStorage(), db_).empty());
  const std::vector<std::uint8_t> index = readFile(x);
  EXPECT_EQ(index[0x78], static_cast<std::uint8_t>(FieldKind::Long));  // the indexed field's type and size
  EXPECT_EQ(index[0x79], 4);
  // Each entry holds the record's widened value.
  std::map<std::int32_t, std::int32_t> qtyOfId;
  for (const Entry& entry : readIndex(x, 4)) qtyOfId[entry.id] = *codec::decodeLong(entry.value.data());
  ASSERT_FALSE(qtyOfId.empty());
  for (const auto& [id, qty] : qtyOfId) EXPECT_EQ(qty, id % 300) << "id " << id;
}

TEST_F(SecondaryIndexTest, AReadOnlyIndexIsNotTouched) {
  const fs::path x = folder_.path() / "CUST.X04";
  fs::permissions(x, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  const std::vector<std::uint8_t> before = readFile(x);
  EXPECT_THROW(rebuildSecondaryIndexes(hostStorage(), db_), platform::IoError);
  EXPECT_EQ(readFile(x), before);
  fs::permissions(x, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SecondaryIndexTest, TableWriterBringsIndexesInStepAtClose) {
  ASSERT_TRUE(rebuildSecondaryIndexes(hostStorage(), db_).empty());
  TableWriter writer(hostStorage(), db_);
  for (int id = 1000; id < 1150; ++id)
    writer.append({std::int64_t{id}, "new " + std::to_string(id), id * 0.5, std::int64_t{id % 7}, Value{}, Value{}});
  for (std::uint32_t n : {0u, 17u, 200u}) writer.remove(n);
  const std::vector<std::uint8_t> staleIndex = readFile(folder_.path() / "CUST.X04");
  writer.flush();
  EXPECT_EQ(readFile(folder_.path() / "CUST.X04"), staleIndex) << "rebuilt per flush, not once at close";
  EXPECT_TRUE(writer.close().empty());
  EXPECT_TRUE(checkTableFiles(hostStorage(), db_).empty());
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X04", 2);
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X03", 8);

  addEmptySecondaryIndex(hostStorage(), db_, 1);  // Name: alpha under the table's language order
  writer.update(3, {std::int64_t{5000}, "moved", 1.0, std::int64_t{1}, Value{}, Value{}});
  const Warnings warnings = writer.close();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("CUST.X02 and CUST.Y02 removed"), std::string::npos) << warnings[0];
  expectIndexMatchesTable(db_, folder_.path() / "CUST.X04", 2);
}

TEST_F(SecondaryIndexTest, CreatedIndexIsFilledAndNamedAfterItsField) {
  EXPECT_TRUE(createSecondaryIndex(hostStorage(), db_, "serial").empty());
  const fs::path x = folder_.path() / "CUST.X06";
  expectIndexMatchesTable(db_, x, 4);
  EXPECT_EQ(readFile(x)[0x04], 3);
  EXPECT_EQ(readFile(x)[0x15], 6);
  EXPECT_EQ(readIndex(x, 4).size(), TableReader(hostStorage(), db_).header().numRecords);
}

TEST_F(SecondaryIndexTest, IndexesWhoseOrderIsUnknownAreNotCreated) {
  EXPECT_THROW(createSecondaryIndex(hostStorage(), db_, "Missing"), ValueError);
  EXPECT_THROW(createSecondaryIndex(hostStorage(), db_, "Name"), NotWritableError);  // alpha under ANSIINTL
  EXPECT_THROW(createSecondaryIndex(hostStorage(), db_, "Note"), NotWritableError);  // memo
  EXPECT_FALSE(fs::exists(folder_.path() / "CUST.X02"));
  EXPECT_FALSE(fs::exists(folder_.path() / "CUST.X05"));
}

// The files of an in-memory folder, by name, as bytes.
std::map<std::string, std::vector<std::uint8_t>> contentOf(const platform::testing::MemoryStorage& storage) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& [name, bytes] : storage.files) files[name] = *bytes;
  return files;
}

platform::testing::MemoryStorage storageHolding(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  platform::testing::MemoryStorage storage;
  for (const auto& [name, bytes] : files) storage.put(name, bytes);
  return storage;
}

// The index of a table kept in a storage of its own is rebuilt there, and a
// disk error at any step of that rebuild leaves, once the family is
// recovered, the files as they were before or as the whole rebuild makes them.
TEST(SecondaryIndexStorageTest, AFailureAtAnyStepOfARebuildInMemoryIsRecovered) {
  const fs::path folder = "/memory/data";
  const fs::path db = folder / "CUST.DB";
  platform::testing::MemoryStorage laid;
  makeKeyedTable(laid, db, 120);
  addEmptySecondaryIndex(laid, db, 3);  // Qty, short
  const auto before = contentOf(laid);
  // The key the in-memory storage files the index under.
  const std::string index = (folder / "CUST.X04").generic_string();

  platform::testing::MemoryStorage whole = storageHolding(before);
  EXPECT_TRUE(rebuildSecondaryIndexes(whole, db).empty());
  const auto after = contentOf(whole);
  ASSERT_NE(after.at(index), before.at(index)) << "the index was not rebuilt";

  // The rebuilt files carry the moment they were written: a rebuild is told
  // by its files and its index agreeing with the table.
  const auto rebuilt = [&](platform::testing::MemoryStorage& storage, const auto& files) {
    if (files.size() != after.size()) return false;
    for (const auto& [name, bytes] : after)
      if (files.count(name) == 0) return false;
    return files.at(index) != before.at(index) && checkTableFiles(storage, db).empty();
  };
  int failures = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing operation " + std::to_string(step));
    platform::testing::MemoryStorage storage = storageHolding(before);
    platform::FaultyStorage faulty(storage);
    faulty.failAt(step);
    try {
      rebuildSecondaryIndexes(faulty, db);
    } catch (const platform::IoError&) {
      ++failures;
      recoverFamily(storage, folder, "CUST");
      const auto recovered = contentOf(storage);
      EXPECT_TRUE(recovered == before || rebuilt(storage, recovered));
      continue;
    }
    // A backup the rewrite could not delete once it stood is the recovery's to delete.
    recoverFamily(storage, folder, "CUST");
    EXPECT_TRUE(rebuilt(storage, contentOf(storage)));
    if (faulty.operations() < step) break;
  }
  EXPECT_GT(failures, 3);
}

TEST(CreateSecondaryIndexTest, AlphaFieldUnderTheByteOrderIsIndexed) {
  TempFolder folder;
  const fs::path db = folder.path() / "PEOPLE.DB";
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Surname", FieldKind::Alpha, 12}};
  definition.keyFields = 1;
  definition.sortOrder = 0x00;
  definition.sortOrderName = "ascii";
  createTable(hostStorage(), db, definition);
  {
    TableWriter writer(hostStorage(), db);
    for (int id = 1; id <= 400; ++id) writer.append({std::int64_t{id}, "name " + std::to_string((id * 53) % 97)});
    writer.close();
  }
  EXPECT_TRUE(createSecondaryIndex(hostStorage(), db, "Surname").empty());
  expectIndexMatchesTable(db, folder.path() / "PEOPLE.X02", 12);
}

}  // namespace
}  // namespace dorven::engine
