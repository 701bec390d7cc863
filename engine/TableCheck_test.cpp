// The whole-table check: real tables pass, and a table whose chain, blobs or
// index do not add up is refused naming the file, never read as a shorter one.

#include "engine/TableCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/BlobFileWriter.h"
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
using Bytes = MemoryStorage::Bytes;
namespace fs = std::filesystem;

// Built with the host's separator, as the engine builds a companion's path.
const fs::path kFolder = "/t";
const fs::path kUnkeyed = kFolder / "unkeyed.db";
const fs::path kUnkeyedMb = kFolder / "unkeyed.mb";
const fs::path kKeyed = kFolder / "keyed.db";
const fs::path kKeyedPx = kFolder / "keyed.px";
constexpr int kRecords = 200;
constexpr std::size_t kNoteDescriptor = 4 + 40 + 10;  // Id, Name, the memo's leader

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Short notes stay in the record, middle ones share suballocated blocks, long ones get their own.
Value noteOf(int id) {
  if (id % 10 == 0) return std::string(3000, static_cast<char>('a' + id % 26));
  if (id % 2 == 1) return std::string(100, static_cast<char>('a' + id % 26));
  return std::string("short");
}

// Id (long), Name (A40), Note (memo, 10-byte leader); keyed on Id, whose
// scrambled order of inserts splits blocks so that the chain leaves file order.
void makeTable(MemoryStorage& storage, const fs::path& file, bool keyed) {
  TableDefinition definition;
  definition.fields = {{"Id", FieldKind::Long, 4}, {"Name", FieldKind::Alpha, 40}, {"Note", FieldKind::Memo, 20}};
  definition.keyFields = keyed ? 1 : 0;
  createTable(storage, file, definition);
  TableWriter writer(storage, file);
  for (int i = 0; i < kRecords; ++i) {
    const int id = keyed ? (i * 37) % kRecords + 1 : i + 1;
    writer.append({std::int64_t{id}, "name " + std::to_string(id), noteOf(id)});
  }
  writer.close();
}

// Reads the file as a test does, independently of the engine: the data blocks in chain order.
std::vector<std::uint16_t> chainOf(const Bytes& db) {
  const std::size_t headerSize = codec::getU16(&db[0x02]);
  const std::size_t blockSize = db[0x05] * 1024u;
  std::vector<std::uint16_t> chain;
  for (std::uint16_t b = codec::getU16(&db[0x0E]); b != 0; b = codec::getU16(&db[headerSize + (b - 1) * blockSize]))
    chain.push_back(b);
  return chain;
}

std::size_t blockOffset(const Bytes& db, std::uint16_t block) {
  return codec::getU16(&db[0x02]) + static_cast<std::size_t>(block - 1) * db[0x05] * 1024u;
}

void setNext(Bytes& db, std::uint16_t block, std::uint16_t next) { codec::putU16(&db[blockOffset(db, block)], next); }

// The scan every step makes: every record, every value.
std::uint32_t scanWholeTable(MemoryStorage& storage, const fs::path& file) {
  TableReader table(storage, file);
  std::uint32_t records = 0;
  for (RecordCursor c = table.records(); c.next(); ++records)
    for (std::size_t i = 0; i < table.header().fields.size(); ++i) table.value(c.record(), static_cast<int>(i));
  return records;
}

void expectCorrupt(const std::function<void()>& action, const fs::path& file, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "accepted";
  } catch (const CorruptFileError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string() + ": corrupt file: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

TEST(TableCheckTest, RealTablesPassIncludingShortLastBlocks) {
  DORVEN_REQUIRE_SAMPLES();
  const fs::path dir = testsupport::samplesDir();
  struct Real {
    const char* what;
    const char* db;
    const char* mb;
    std::function<void(Bytes& db, Bytes& mb)> shorten;
  };
  const Real cases[] = {
      {"TypSammlung", "TypSammlung.DB", "TypSammlung.MB", {}},
      {"biolife", "biolife.db", "biolife.mb", {}},
      {"country", "country.db", nullptr, {}},
      {"empty", "empty.db", "empty.mb", {}},
      {"of_cp866", "of_cp866.db", nullptr, {}},
      {"a .DB whose last block stops 1024 bytes in", "of_cp866.db", nullptr,
       [](Bytes& db, Bytes&) { db.resize(db.size() - 1024); }},
      // Its last suballocated block ends with the last chunk a value uses.
      {"a .MB whose last suballocated block is short", "TypSammlung.DB", "TypSammlung.MB",
       [](Bytes&, Bytes& mb) {
         std::size_t end = 0;
         for (std::size_t e = 0x1000 + 0x0C; e < 0x1000 + 0x0C + 64 * 5; e += 5)
           if (mb[e] != 0) end = std::max<std::size_t>(end, 0x1000 + mb[e] * 16u + (mb[e + 1] - 1) * 16u + mb[e + 4]);
         ASSERT_GT(end, 0x1000u);
         mb.resize(end);
       }},
      // Its last graphic's block ends with the picture; the free block after it is gone.
      {"a .MB whose last single-blob block is short", "biolife.db", "biolife.mb",
       [](Bytes&, Bytes& mb) { mb.resize(0x113000 + 9 + codec::getU32(&mb[0x113000 + 3])); }},
      {"a .MB whose trailing free block is short", "biolife.db", "biolife.mb",
       [](Bytes&, Bytes& mb) { mb.resize(0x11d000 + 100); }},
  };
  for (const Real& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    Bytes db = readFile(dir / c.db);
    Bytes mb = c.mb ? readFile(dir / c.mb) : Bytes();
    if (c.shorten) c.shorten(db, mb);
    storage.put(fs::path("/t") / c.db, db);
    if (c.mb) storage.put(fs::path("/t") / c.mb, mb);
    EXPECT_NO_THROW(checkTableStructure(storage, fs::path("/t") / c.db));
    EXPECT_NO_THROW(scanWholeTable(storage, fs::path("/t") / c.db));
  }
}

TEST(TableCheckTest, TablesOfOurWriterPass) {
  MemoryStorage storage;
  makeTable(storage, kUnkeyed, false);
  makeTable(storage, kKeyed, true);
  ASSERT_GT(chainOf(storage.bytes(kKeyed)).size(), 3u);
  EXPECT_NO_THROW(checkTableStructure(storage, kUnkeyed));
  EXPECT_NO_THROW(checkTableStructure(storage, kKeyed));
  EXPECT_EQ(scanWholeTable(storage, kKeyed), static_cast<std::uint32_t>(kRecords));
}

// A chain cut at the first, a middle or the next-to-last block of a keyed or
// unkeyed table, by a next-block field set to 0 or by the file cut short
// there: the check and the scan refuse it, where a reader that stops at the
// end of the chain would see a shorter table.
TEST(TableCheckTest, ChainsCutShortAreRefused) {
  enum class Cut { NextZero, FileTruncated };
  enum class Depth { First, Middle, BeforeLast };
  for (bool keyed : {false, true}) {
    for (Depth depth : {Depth::First, Depth::Middle, Depth::BeforeLast}) {
      for (Cut cut : {Cut::NextZero, Cut::FileTruncated}) {
        SCOPED_TRACE(std::string(keyed ? "keyed" : "unkeyed") + " depth " + std::to_string(static_cast<int>(depth)) +
                     (cut == Cut::NextZero ? " next set to 0" : " file truncated"));
        MemoryStorage storage;
        const fs::path file = keyed ? kKeyed : kUnkeyed;
        makeTable(storage, file, keyed);
        Bytes& db = storage.bytes(file);
        const std::vector<std::uint16_t> chain = chainOf(db);
        const std::size_t at = depth == Depth::First ? 0 : depth == Depth::Middle ? chain.size() / 2 : chain.size() - 2;
        std::string message;
        if (cut == Cut::NextZero) {
          setNext(db, chain[at], 0);
          message = "records, the header counts " + std::to_string(kRecords);
        } else {
          // The block after the cut and every block after it in the file are gone.
          db.resize(blockOffset(db, chain[at + 1]));
          message = "beyond the end of the file";
        }
        expectCorrupt([&] { checkTableStructure(storage, file); }, file, message);
        expectCorrupt([&] { scanWholeTable(storage, file); }, file, message);
      }
    }
  }
}

TEST(TableCheckTest, CountersThatDisagreeWithTheChainAreRefused) {
  MemoryStorage storage;
  makeTable(storage, kUnkeyed, false);
  Bytes& db = storage.bytes(kUnkeyed);
  codec::putU32(&db[0x06], kRecords + 1);
  expectCorrupt([&] { checkTableStructure(storage, kUnkeyed); }, kUnkeyed,
                "holds 200 records, the header counts 201");
  expectCorrupt([&] { scanWholeTable(storage, kUnkeyed); }, kUnkeyed, "holds 200 records, the header counts 201");

  codec::putU32(&db[0x06], kRecords);
  codec::putU16(&db[0x0A], static_cast<std::uint16_t>(codec::getU16(&db[0x0A]) - 1));
  expectCorrupt([&] { checkTableStructure(storage, kUnkeyed); }, kUnkeyed, "blocks, the header counts");
}

// A loop back to the first block, and one back to a block further on: each
// refused at the first block reached again, without hanging.
TEST(TableCheckTest, ABlockReachedTwiceIsRefused) {
  for (bool keyed : {false, true}) {
    for (std::size_t backTo : {std::size_t{0}, std::size_t{2}}) {
      SCOPED_TRACE(std::string(keyed ? "keyed" : "unkeyed") + " back to " + std::to_string(backTo));
      MemoryStorage storage;
      const fs::path file = keyed ? kKeyed : kUnkeyed;
      makeTable(storage, file, keyed);
      Bytes& db = storage.bytes(file);
      const std::vector<std::uint16_t> chain = chainOf(db);
      setNext(db, chain.back(), chain[backTo]);
      expectCorrupt([&] { checkTableStructure(storage, file); }, file,
                    "reaches block " + std::to_string(chain[backTo]) + " twice");
      expectCorrupt([&] { scanWholeTable(storage, file); }, file, "loops");
    }
  }
}

// The descriptor of the first record whose note went to the .MB, as the test finds it.
std::size_t firstNoteInBlobFile(const Bytes& db) {
  const std::size_t recordSize = codec::getU16(&db[0x00]);
  const std::size_t first = blockOffset(db, chainOf(db).front()) + 6;
  for (std::size_t r = 0;; ++r)
    if (codec::getU32(&db[first + r * recordSize + kNoteDescriptor]) != 0) return first + r * recordSize + kNoteDescriptor;
}

// The last value of the unkeyed table (id 200, 3000 bytes) has the last block
// of the .MB to itself: where its bytes end.
std::size_t lastValueEnd(const Bytes& mb) {
  const std::size_t block = mb.size() - 4096;
  EXPECT_EQ(mb[block], 2) << "a single-blob block";
  return block + 9 + codec::getU32(&mb[block + 3]);
}

TEST(TableCheckTest, BlobBytesOutsideTheBlobFileAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Bytes& db, Bytes& mb)> damage;
    fs::path file;
    const char* message;
  };
  const Case cases[] = {
      {"offset past the end of the .MB",
       [](Bytes& db, Bytes&) { codec::putU32(&db[firstNoteInBlobFile(db)], 0x7FFFFF00); }, kUnkeyedMb,
       "outside the file"},
      {"offset on the .MB header", [](Bytes& db, Bytes&) { codec::putU32(&db[firstNoteInBlobFile(db)], 0x00000005); },
       kUnkeyedMb, "outside the file"},
      {".MB cut inside its last value", [](Bytes&, Bytes& mb) { mb.resize(lastValueEnd(mb) - 1); }, kUnkeyedMb,
       "value runs past the end of the file"},
      {".MB cut inside the last block's header", [](Bytes&, Bytes& mb) { mb.resize(mb.size() - 4096 + 5); },
       kUnkeyedMb, "block header runs past the end of the file"},
      {"value in the record longer than its leader",
       [](Bytes& db, Bytes&) {
         const std::size_t d = firstNoteInBlobFile(db);
         codec::putU32(&db[d], 0);
         codec::putU16(&db[d + 8], 0);
       },
       kUnkeyed, "has no place in the blob file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    makeTable(storage, kUnkeyed, false);
    c.damage(storage.bytes(kUnkeyed), storage.bytes(kUnkeyedMb));
    expectCorrupt([&] { checkTableStructure(storage, kUnkeyed); }, c.file, c.message);
  }
}

// The .PX's level-1 entry for the first block, and its root.
TEST(TableCheckTest, IndexReferencesOutsideTheirFilesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Bytes& px)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"entry names a data block beyond the .DB",
       [](Bytes& px) {
         // Below the root's first entry: key (4 bytes), then the child block, stored as a key is.
         const std::size_t root = 2048 + (codec::getU16(&px[0x1E]) - 1) * 2048u;
         std::size_t entry = root + 6;
         for (int level = px[0x20]; level > 1; --level) {
           const std::uint16_t child = static_cast<std::uint16_t>(((px[entry + 4] << 8) | px[entry + 5]) ^ 0x8000);
           entry = 2048 + (child - 1) * 2048u + 6;
         }
         px[entry + 4] = 0x80 | (999 >> 8);
         px[entry + 5] = 999 & 0xFF;
       },
       "names data block 999, outside keyed.db"},
      {"root beyond the .PX", [](Bytes& px) { codec::putU16(&px[0x1E], 77); }, "root block 77 outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    makeTable(storage, kKeyed, true);
    ASSERT_EQ(storage.bytes(kKeyedPx)[0x05], 2) << "2 KiB index blocks";
    c.damage(storage.bytes(kKeyedPx));
    expectCorrupt([&] { checkTableStructure(storage, kKeyed); }, kKeyedPx, c.message);
  }
}

// A .MB whose last block ends with the last byte of its value, as other
// writers leave it, passes; values appended to it start after that block's
// full size, and the old values and the new ones read back.
TEST(TableCheckTest, AShortLastBlobBlockIsAcceptedAndKeptByAppends) {
  MemoryStorage storage;
  makeTable(storage, kUnkeyed, false);
  Bytes& mb = storage.bytes(kUnkeyedMb);
  mb.resize(lastValueEnd(mb));
  EXPECT_NO_THROW(checkTableStructure(storage, kUnkeyed));
  {
    TableWriter writer(storage, kUnkeyed);
    writer.append({std::int64_t{kRecords + 1}, "after", std::string(100, 'z')});
    writer.append({std::int64_t{kRecords + 2}, "after", std::string(3000, 'y')});
    writer.close();
  }
  EXPECT_EQ(storage.bytes(kUnkeyedMb).size() % 4096, 0u);
  EXPECT_NO_THROW(checkTableStructure(storage, kUnkeyed));
  TableReader table(storage, kUnkeyed);
  std::uint32_t checked = 0;
  for (RecordCursor c = table.records(); c.next();) {
    const auto id = std::get<std::int64_t>(table.value(c.record(), 0));
    const Value note = table.value(c.record(), 2);
    if (id == kRecords + 1)
      EXPECT_EQ(note, Value(std::string(100, 'z')));
    else if (id == kRecords + 2)
      EXPECT_EQ(note, Value(std::string(3000, 'y')));
    else
      EXPECT_EQ(note, noteOf(static_cast<int>(id))) << id;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<std::uint32_t>(kRecords + 2));
}

}  // namespace
}  // namespace dorven::engine
