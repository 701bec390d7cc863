// Damaged tables: every kind of damage gives a clear error naming the file,
// never a crash, a hang or a read outside the file.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "engine/Codec.h"
#include "engine/Dump.h"
#include "engine/Errors.h"
#include "engine/TableReader.h"
#include "engine/testdoubles/MemoryStorage.h"
#include "testsupport/Samples.h"

namespace dorven::engine {
namespace {

using testdoubles::MemoryStorage;
using Bytes = MemoryStorage::Bytes;

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opens the table and reads every value of every record.
void readWholeTable(MemoryStorage& storage, const std::filesystem::path& path) {
  TableReader table(storage, path);
  for (RecordCursor c = table.records(); c.next();)
    for (std::size_t i = 0; i < table.header().fields.size(); ++i) table.value(c.record(), static_cast<int>(i));
}

constexpr std::size_t kBlock1 = 2048;  // every sample has a 2048-byte header

struct Damage {
  const char* what;
  const char* table;
  std::function<void(Bytes&)> damage;
  const char* message;
};

TEST(TableDamageTest, DamagedHeadersAndBlocksAreReportedAsCorrupt) {
  DORVEN_REQUIRE_SAMPLES();
  const Damage cases[] = {
      {"file shorter than the fixed header", "country.db", [](Bytes& b) { b.resize(50); }, "header too short"},
      {"header cut short", "country.db", [](Bytes& b) { b.resize(1000); }, "header truncated"},
      {"not a data file", "country.db", [](Bytes& b) { b[0x04] = 1; }, "not a table data file"},
      {"unknown level", "country.db", [](Bytes& b) { b[0x39] = 40; }, "unknown format level"},
      {"block size 0", "country.db", [](Bytes& b) { b[0x05] = 0; }, "block size"},
      {"no fields", "country.db", [](Bytes& b) { codec::putU16(&b[0x21], 0); }, "field count"},
      {"more key fields than fields", "country.db", [](Bytes& b) { codec::putU16(&b[0x23], 9); }, "key fields"},
      {"unknown field type", "country.db", [](Bytes& b) { b[0x78] = 0x07; }, "unknown type code"},
      {"impossible field size", "country.db", [](Bytes& b) { b[0x78 + 7] = 4; }, "size 4 where 8"},
      {"record size disagrees with fields", "country.db", [](Bytes& b) { codec::putU16(&b[0], 90); },
       "does not match the fields"},
      {"record larger than a block", "country.db", [](Bytes& b) { codec::putU16(&b[0], 4000); }, "does not fit"},
      {"field name not terminated", "country.db", [](Bytes& b) { std::fill(b.begin() + 0xE9, b.begin() + 2048, 'x'); },
       "not terminated"},
      {"block counters disagree", "country.db", [](Bytes& b) { codec::putU16(&b[0x0E], 7); }, "block counters"},
      {"chain loops on itself", "country.db", [](Bytes& b) { codec::putU16(&b[kBlock1], 1); }, "loops"},
      {"chain loops back", "of_cp866.db",
       [](Bytes& b) { codec::putU16(&b[kBlock1 + 4 * 2048], 2); }, "loops"},
      {"next block beyond the file", "country.db", [](Bytes& b) { codec::putU16(&b[kBlock1], 999); },
       "beyond the end"},
      {"record count not a multiple", "country.db", [](Bytes& b) { codec::putU16(&b[kBlock1 + 4], 5); },
       "not a multiple"},
      {"more records than fit", "country.db", [](Bytes& b) { codec::putU16(&b[kBlock1 + 4], 88 * 30); },
       "do not fit"},
      {"first block missing", "country.db", [](Bytes& b) { b.resize(2050); }, "truncated"},
      {"chain cut after its first block", "of_cp866.db", [](Bytes& b) { codec::putU16(&b[kBlock1], 0); },
       "records, the header counts 2197"},
      {"record count above the chain's", "country.db", [](Bytes& b) { codec::putU32(&b[0x06], 19); },
       "holds 18 records, the header counts 19"},
      {"blob pointer outside the .mb", "biolife.db",
       [](Bytes& b) { codec::putU32(&b[kBlock1 + 6 + 159], 0x7FFFFF00); }, "outside the file"},
      {"blob pointer at the .mb header", "biolife.db",
       [](Bytes& b) { codec::putU32(&b[kBlock1 + 6 + 159], 0x00000002); }, "outside the file"},
      {"blob length changed", "biolife.db", [](Bytes& b) { b[kBlock1 + 6 + 163] ^= 1; }, "differs"},
      {"blob modification number changed", "biolife.db", [](Bytes& b) { b[kBlock1 + 6 + 167] ^= 1; },
       "modified"},
      {"in-record value longer than its leader", "biolife.db",
       [](Bytes& b) { codec::putU32(&b[kBlock1 + 6 + 159], 0); }, "no place in the blob file"},
  };
  const auto dir = testsupport::samplesDir();
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    Bytes bytes = readFile(dir / c.table);
    c.damage(bytes);
    storage.put("/t/" + std::string(c.table), bytes);
    storage.put("/t/biolife.mb", readFile(dir / "biolife.mb"));
    try {
      readWholeTable(storage, "/t/" + std::string(c.table));
      ADD_FAILURE() << "no error";
    } catch (const CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("/t/"), std::string::npos) << "names the file: " << e.what();
    }
  }
}

TEST(TableDamageTest, ShortLastBlockIsAccepted) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  Bytes bytes = readFile(testsupport::samplesDir() / "of_cp866.db");
  bytes.resize(bytes.size() - 1024);
  storage.put("/t/of.db", bytes);
  TableReader table(storage, "/t/of.db");
  std::uint32_t records = 0;
  for (RecordCursor c = table.records(); c.next();) ++records;
  EXPECT_EQ(records, 2197u);
}

TEST(TableDamageTest, UnreadableBlobsAreCountedInTheDumpAndTheRestIsKept) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  Bytes bytes = readFile(testsupport::samplesDir() / "biolife.db");
  codec::putU32(&bytes[kBlock1 + 6 + 159], 0x7FFFFF00);
  storage.put("/t/biolife.db", bytes);
  storage.put("/t/biolife.mb", readFile(testsupport::samplesDir() / "biolife.mb"));
  std::ostringstream out;
  DumpSummary summary = dumpTable(TableReader(storage, "/t/biolife.db"), out);
  EXPECT_EQ(summary.records, 28u);
  EXPECT_EQ(summary.unreadableRecords, 1u);
  EXPECT_EQ(summary.unreadableValues, 1u);
  EXPECT_NE(out.str().find("Ballistoides conspicillum\",50,19.685039370078741,!ERR("), std::string::npos);
  EXPECT_NE(out.str().find("[end] records=28 unreadable_records=1 unreadable_values=1\n"), std::string::npos);
}

TEST(TableDamageTest, MissingFilesAndPasswords) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  EXPECT_THROW(TableReader(storage, "/t/none.db"), NotFoundError);

  storage.put("/t/biolife.db", readFile(testsupport::samplesDir() / "biolife.db"));
  EXPECT_THROW(TableReader(storage, "/t/biolife.db"), NotFoundError) << "blob fields without a .mb";
  storage.put("/t/BIOLIFE.MB", readFile(testsupport::samplesDir() / "biolife.mb"));
  EXPECT_EQ(TableReader(storage, "/t/biolife.db").blobPath(), std::filesystem::path("/t/BIOLIFE.MB"));
  storage.put("/t/BIOLIFE.MB", Bytes(100, 0));
  EXPECT_THROW(TableReader(storage, "/t/biolife.db"), CorruptFileError) << "a .mb without its header block";

  Bytes locked = readFile(testsupport::samplesDir() / "country.db");
  codec::putU32(&locked[0x5C], 0x1234);
  storage.put("/t/locked.db", locked);
  try {
    TableReader table(storage, "/t/locked.db");
    ADD_FAILURE() << "opened an encrypted table";
  } catch (const PasswordProtectedError& e) {
    EXPECT_STREQ(e.what(), "/t/locked.db is password protected");
  }
}

}  // namespace
}  // namespace dorven::engine
