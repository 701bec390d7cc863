// Damaged tables: every kind of damage gives a clear error naming the file,
// never a crash, a hang or a read outside the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "engine/Codec.h"
#include "engine/Dump.h"
#include "engine/Errors.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"
#include "testing/Samples.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;
using Bytes = MemoryStorage::Bytes;

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opens the table and reads every value of every record.
void readWholeTable(MemoryStorage& storage, const std::filesystem::path& path) {
  // Opening alone checks the header and that the .mb is there. The data blocks, the chain and the
  // blob descriptors are checked as records and values are read, and the record count once next()
  // has run off the end. Skipping a step here would leave those cases without an error.
  TableReader table(storage, path);
  for (RecordCursor c = table.records(); c.next();)
    for (std::size_t i = 0; i < table.header().fields.size(); ++i) table.value(c.record(), static_cast<int>(i));
}

// Built with the host's separator, as the engine builds a companion's path.
const std::filesystem::path kFolder = "/t";

// Blocks are numbered from 1, so in a sample with 2048-byte blocks block n begins at kBlock1 + (n
// - 1) * 2048: block 5 at 2048 + 4 * 2048 = 10240.
constexpr std::size_t kBlock1 = 2048;  // every sample has a 2048-byte header

// One case: `damage` changes the bytes of the sample `table` in place, and `message` is a part of
// the error text that shows which check caught it, so a different CorruptFileError does not pass.
struct Damage {
  const char* what;
  const char* table;
  std::function<void(Bytes&)> damage;
  const char* message;
};

TEST(TableDamageTest, DamagedHeadersAndBlocksAreReportedAsCorrupt) {
  DORVEN_REQUIRE_SAMPLES();
  // A case must get past the earlier checks to reach its own. Writing 88 * 30 = 2640 keeps the
  // count a multiple of the 88-byte record, so the 2048-byte block is what refuses it, while 5
  // already fails as no multiple. In biolife.db the first record starts 6 bytes into block 1, with
  // its blob pointer at 159, the length at 163 and the modification number at 167. A pointer of 2
  // is not zero, so it is looked up in the .mb; a pointer of 0 means the value lies in the record.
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
    storage.put(kFolder / c.table, bytes);
    storage.put(kFolder / "biolife.mb", readFile(dir / "biolife.mb"));
    try {
      readWholeTable(storage, kFolder / c.table);
      ADD_FAILURE() << "no error";
    } catch (const CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The folder alone is looked for, because an error about a blob may name the .mb instead of
      // the .db.
      EXPECT_NE(std::string(e.what()).find(kFolder.string()), std::string::npos) << "names the file: " << e.what();
    }
  }
}

TEST(TableDamageTest, ShortLastBlockIsAccepted) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  Bytes bytes = readFile(testsupport::samplesDir() / "of_cp866.db");
  // Half of the last 2048-byte block goes. Its records must lie in the half that stays, for the
  // count below is still the full 2197 of the header.
  bytes.resize(bytes.size() - 1024);
  storage.put(kFolder / "of.db", bytes);
  TableReader table(storage, kFolder / "of.db");
  std::uint32_t records = 0;
  for (RecordCursor c = table.records(); c.next();) ++records;
  EXPECT_EQ(records, 2197u);
}

TEST(TableDamageTest, UnreadableBlobsAreCountedInTheDumpAndTheRestIsKept) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  Bytes bytes = readFile(testsupport::samplesDir() / "biolife.db");
  codec::putU32(&bytes[kBlock1 + 6 + 159], 0x7FFFFF00);
  storage.put(kFolder / "biolife.db", bytes);
  storage.put(kFolder / "biolife.mb", readFile(testsupport::samplesDir() / "biolife.mb"));
  std::ostringstream out;
  // Unlike readWholeTable, dumpTable must not stop at the unreadable blob: it writes a mark in the
  // value's place and goes on.
  DumpSummary summary = dumpTable(TableReader(storage, kFolder / "biolife.db"), out);
  EXPECT_EQ(summary.records, 28u);
  EXPECT_EQ(summary.unreadableRecords, 1u);
  EXPECT_EQ(summary.unreadableValues, 1u);
  EXPECT_NE(out.str().find("Ballistoides conspicillum\",50,19.685039370078741,!ERR("), std::string::npos);
  EXPECT_NE(out.str().find("[end] records=28 unreadable_records=1 unreadable_values=1\n"), std::string::npos);
}

TEST(TableDamageTest, MissingFilesAndPasswords) {
  DORVEN_REQUIRE_SAMPLES();
  MemoryStorage storage;
  EXPECT_THROW(TableReader(storage, kFolder / "none.db"), NotFoundError);

  storage.put(kFolder / "biolife.db", readFile(testsupport::samplesDir() / "biolife.db"));
  EXPECT_THROW(TableReader(storage, kFolder / "biolife.db"), NotFoundError) << "blob fields without a .mb";
  // The companion is found although its name is in capitals, and blobPath() gives the name as
  // stored, not as derived from the .db.
  storage.put(kFolder / "BIOLIFE.MB", readFile(testsupport::samplesDir() / "biolife.mb"));
  EXPECT_EQ(TableReader(storage, kFolder / "biolife.db").blobPath(), std::filesystem::path(kFolder / "BIOLIFE.MB"));
  // Replaces the .mb under the same name; 100 bytes are too few for its header block.
  storage.put(kFolder / "BIOLIFE.MB", Bytes(100, 0));
  EXPECT_THROW(TableReader(storage, kFolder / "biolife.db"), CorruptFileError) << "a .mb without its header block";

  Bytes locked = readFile(testsupport::samplesDir() / "country.db");
  // Offset 0x5C holds the header's encryption field. TableReader refuses any value but 0, so
  // 0x1234 is only an example.
  codec::putU32(&locked[0x5C], 0x1234);
  storage.put(kFolder / "locked.db", locked);
  try {
    TableReader table(storage, kFolder / "locked.db");
    ADD_FAILURE() << "opened an encrypted table";
  } catch (const PasswordProtectedError& e) {
    EXPECT_EQ(e.what(), (kFolder / "locked.db").string() + " is password protected");
  }
}

// The same kinds of damage on a table the engine wrote itself, so they are
// checked wherever the suite runs. Its layout comes from its own header:
// Id (long), Name (A20), Note (memo, 10-byte leader) over several 2 KiB blocks,
// every record's note long enough to live in the .MB.
struct OwnTable {
  // Enough records for several blocks: at 4 + 20 + 20 = 44 bytes each, at most 46 fit behind the
  // 6-byte block header in 2048 bytes, so 150 need four blocks or more.
  static constexpr std::uint32_t kRecords = 150;
  Bytes db;
  Bytes mb;
  std::size_t headerSize = 0;
  std::size_t blockSize = 0;
  std::size_t recordSize = 0;
  // Blocks count from 1, so block(1) is headerSize itself, and block(4) is also where block 3
  // ends. The descriptor's place adds the 6-byte block header, Id (4), Name (20) and the memo's
  // leader (10), which puts the pointer 40 bytes into block 1, the length at 44 and the
  // modification number at 48.
  std::size_t block(int n) const { return headerSize + static_cast<std::size_t>(n - 1) * blockSize; }
  // The first record's blob descriptor: offset, then length, then modification number.
  std::size_t firstNoteDescriptor() const { return block(1) + 6 + 4 + 20 + 10; }
};

OwnTable writeOwnTable() {
  MemoryStorage storage;
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Name", FieldKind::Alpha, 20}, {"Note", FieldKind::Memo, 20}};
  createTable(storage, "/w/own.db", definition);
  TableWriter writer(storage, "/w/own.db");
  // Notes run from 40 to 189 characters, all longer than the 10-byte leader, so none fits in its
  // record whole. The first record is Id 1 with "name 0", which the dump test looks for.
  for (std::uint32_t i = 0; i < OwnTable::kRecords; ++i)
    writer.append({std::int64_t{i + 1}, "name " + std::to_string(i), std::string(40 + i, 'n')});
  writer.close();
  OwnTable own;
  own.db = storage.bytes("/w/own.db");
  own.mb = storage.bytes("/w/own.mb");
  // The sizes are taken from the written header (record size at 0, header size at 2, block size in
  // KiB at 5), so the cases follow the layout the engine chose.
  own.recordSize = codec::getU16(&own.db[0x00]);
  own.headerSize = codec::getU16(&own.db[0x02]);
  own.blockSize = own.db[0x05] * std::size_t{1024};
  return own;
}

// Differs from Damage in that the change is given the OwnTable to work out its offsets, and that
// the message is a std::string, as some are put together from kRecords.
struct OwnDamage {
  const char* what;
  std::function<void(const OwnTable&, Bytes&)> damage;
  std::string message;
};

TEST(TableDamageTest, DamageToATableTheEngineWroteIsReportedAsCorrupt) {
  const OwnTable own = writeOwnTable();
  // block(4) is the end of block 3; without that block, the case that links block 3 back to block
  // 2 would write outside the data.
  ASSERT_GE(own.db.size(), own.block(4)) << "the cases need at least three blocks";
  const std::string records = std::to_string(OwnTable::kRecords);
  // Two cases change the record size: 46 still fits a block but is not the 44 the fields add up
  // to, while 2148 fails both ways and must be reported as too large for the block, which fixes
  // the order of those checks. Field types and sizes are pairs of bytes from 0x78, so 0x78 + 1 is
  // the size of Id, where a long must have 4.
  const OwnDamage cases[] = {
      {"file shorter than the fixed header", [](const OwnTable&, Bytes& b) { b.resize(50); }, "header too short"},
      {"header cut short", [](const OwnTable& t, Bytes& b) { b.resize(t.headerSize / 2); }, "header truncated"},
      {"not a data file", [](const OwnTable&, Bytes& b) { b[0x04] = 1; }, "not a table data file"},
      {"unknown level", [](const OwnTable&, Bytes& b) { b[0x39] = 40; }, "unknown format level"},
      {"block size 0", [](const OwnTable&, Bytes& b) { b[0x05] = 0; }, "block size"},
      {"no fields", [](const OwnTable&, Bytes& b) { codec::putU16(&b[0x21], 0); }, "field count"},
      {"more key fields than fields", [](const OwnTable&, Bytes& b) { codec::putU16(&b[0x23], 9); }, "key fields"},
      {"unknown field type", [](const OwnTable&, Bytes& b) { b[0x78] = 0x07; }, "unknown type code"},
      {"impossible field size", [](const OwnTable&, Bytes& b) { b[0x78 + 1] = 8; }, "size 8 where 4"},
      {"record size disagrees with fields",
       [](const OwnTable& t, Bytes& b) { codec::putU16(&b[0], static_cast<std::uint16_t>(t.recordSize + 2)); },
       "does not match the fields"},
      {"record larger than a block",
       [](const OwnTable& t, Bytes& b) { codec::putU16(&b[0], static_cast<std::uint16_t>(t.blockSize + 100)); },
       "does not fit"},
      {"field name not terminated",
       [](const OwnTable& t, Bytes& b) {
         // The length is given because the constructor without one would stop at the zero byte: 2
         // + 1 + 4 = 7 characters.
         const std::string names("Id\0Name", 7);
         const auto at = std::search(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(t.headerSize), names.begin(), names.end());
         // From the first name to the header's end, no zero byte is left to end a name.
         std::fill(at, b.begin() + static_cast<std::ptrdiff_t>(t.headerSize), 'x');
       },
       "not terminated"},
      {"block counters disagree", [](const OwnTable&, Bytes& b) { codec::putU16(&b[0x0E], 7); }, "block counters"},
      {"chain loops on itself", [](const OwnTable& t, Bytes& b) { codec::putU16(&b[t.block(1)], 1); }, "loops"},
      {"chain loops back", [](const OwnTable& t, Bytes& b) { codec::putU16(&b[t.block(3)], 2); }, "loops"},
      {"next block beyond the file", [](const OwnTable& t, Bytes& b) { codec::putU16(&b[t.block(1)], 999); },
       "beyond the end"},
      {"record count not a multiple", [](const OwnTable& t, Bytes& b) { codec::putU16(&b[t.block(1) + 4], 5); },
       "not a multiple"},
      {"more records than fit",
       [](const OwnTable& t, Bytes& b) {
         // One record more than a block could hold even without its header: 2048 / 44 = 46, so 47
         // * 44 = 2068, a multiple of 44 that passes the first check and fails the second.
         const std::size_t beyondTheBlock = t.recordSize * (t.blockSize / t.recordSize + 1);
         codec::putU16(&b[t.block(1) + 4], static_cast<std::uint16_t>(beyondTheBlock));
       },
       "do not fit"},
      {"first block missing", [](const OwnTable& t, Bytes& b) { b.resize(t.headerSize + 2); }, "truncated"},
      {"chain cut after its first block", [](const OwnTable& t, Bytes& b) { codec::putU16(&b[t.block(1)], 0); },
       "records, the header counts " + records},
      {"record count above the chain's",
       [](const OwnTable&, Bytes& b) { codec::putU32(&b[0x06], OwnTable::kRecords + 1); },
       "holds " + records + " records, the header counts " + std::to_string(OwnTable::kRecords + 1)},
      {"blob pointer outside the .mb",
       [](const OwnTable& t, Bytes& b) { codec::putU32(&b[t.firstNoteDescriptor()], 0x7FFFFF00); }, "outside the file"},
      {"blob pointer at the .mb header",
       [](const OwnTable& t, Bytes& b) { codec::putU32(&b[t.firstNoteDescriptor()], 0x00000002); }, "outside the file"},
      {"blob length changed", [](const OwnTable& t, Bytes& b) { b[t.firstNoteDescriptor() + 4] ^= 1; }, "differs"},
      {"blob modification number changed",
       [](const OwnTable& t, Bytes& b) { b[t.firstNoteDescriptor() + 8] ^= 1; }, "modified"},
      {"in-record value longer than its leader",
       [](const OwnTable& t, Bytes& b) { codec::putU32(&b[t.firstNoteDescriptor()], 0); }, "no place in the blob file"},
  };
  for (const OwnDamage& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    Bytes bytes = own.db;
    c.damage(own, bytes);
    storage.put(kFolder / "own.db", bytes);
    storage.put(kFolder / "own.mb", own.mb);
    try {
      readWholeTable(storage, kFolder / "own.db");
      ADD_FAILURE() << "no error";
    } catch (const CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The prefix "own." matches both own.db and own.mb.
      EXPECT_NE(std::string(e.what()).find((kFolder / "own.").string()), std::string::npos)
          << "names the file: " << e.what();
    }
  }
}

TEST(TableDamageTest, OwnTableShortLastBlockAndUnreadableBlobs) {
  const OwnTable own = writeOwnTable();
  {
    SCOPED_TRACE("a last block cut to what its records need");
    MemoryStorage storage;
    Bytes bytes = own.db;
    // Cuts 1024 of 2048 bytes. The half that stays has room for 6 + 23 * 44 = 1018 bytes, so the
    // last block may hold up to 23 records.
    bytes.resize(bytes.size() - own.blockSize / 2);
    storage.put(kFolder / "own.db", bytes);
    storage.put(kFolder / "own.mb", own.mb);
    ASSERT_NO_THROW(readWholeTable(storage, kFolder / "own.db"));
  }
  {
    SCOPED_TRACE("one blob pointer outside the .mb");
    MemoryStorage storage;
    Bytes bytes = own.db;
    codec::putU32(&bytes[own.firstNoteDescriptor()], 0x7FFFFF00);
    storage.put(kFolder / "own.db", bytes);
    storage.put(kFolder / "own.mb", own.mb);
    std::ostringstream out;
    const DumpSummary summary = dumpTable(TableReader(storage, kFolder / "own.db"), out);
    EXPECT_EQ(summary.records, OwnTable::kRecords);
    EXPECT_EQ(summary.unreadableRecords, 1u);
    EXPECT_EQ(summary.unreadableValues, 1u);
    EXPECT_NE(out.str().find("1,\"name 0\",!ERR("), std::string::npos) << out.str().substr(0, 2000);
  }
}

TEST(TableDamageTest, OwnTableMissingFilesAndPasswords) {
  const OwnTable own = writeOwnTable();
  MemoryStorage storage;
  storage.put(kFolder / "own.db", own.db);
  EXPECT_THROW(TableReader(storage, kFolder / "own.db"), NotFoundError) << "blob fields without a .mb";
  // CorruptFileError instead of NotFoundError also shows that OWN.MB was accepted as the companion
  // of own.db.
  storage.put(kFolder / "OWN.MB", Bytes(100, 0));
  EXPECT_THROW(TableReader(storage, kFolder / "own.db"), CorruptFileError) << "a .mb without its header block";

  Bytes locked = own.db;
  codec::putU32(&locked[0x5C], 0x1234);
  storage.put(kFolder / "locked.db", locked);
  // With its .mb in place the table lacks nothing, so the refusal can come from the encryption
  // field alone.
  storage.put(kFolder / "locked.mb", own.mb);
  try {
    TableReader table(storage, kFolder / "locked.db");
    ADD_FAILURE() << "opened an encrypted table";
  } catch (const PasswordProtectedError& e) {
    EXPECT_EQ(e.what(), (kFolder / "locked.db").string() + " is password protected");
  }
}

}  // namespace
}  // namespace dorven::engine
