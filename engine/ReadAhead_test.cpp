// A scan reads runs of consecutive blocks per call, yet follows the chain of
// data blocks wherever it leads, and jumps to a block it holds without reading.
// Small blob values of neighbouring records share one read of their .MB block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;
using Bytes = MemoryStorage::Bytes;

// A record takes 20 + 4 = 24 bytes, so at most 42 fit a block and the table needs at least 143.
constexpr int kRecords = 6000;  // over 140 blocks of 1 KiB

const std::filesystem::path kTable = "/t/ahead.db";

// Number equals the record's position, which lets the tests check order by value alone.
void writeTable(MemoryStorage& storage) {
  TableDefinition definition;
  definition.fields = {{"Name", FieldKind::Alpha, 20}, {"Number", FieldKind::Long, 4}};
  definition.blockSizeKiB = 1;
  createTable(storage, kTable, definition);
  TableWriter writer(storage, kTable);
  for (int i = 0; i < kRecords; ++i) writer.append({std::string("record ") + std::to_string(i), std::int64_t{i}});
  writer.close();
}

std::vector<std::int64_t> numbersInTableOrder(MemoryStorage& storage) {
  TableReader table(storage, kTable);
  std::vector<std::int64_t> numbers;
  for (RecordCursor c = table.records(); c.next();) numbers.push_back(std::get<std::int64_t>(table.value(c.record(), 1)));
  return numbers;
}

// Stores the blocks in the opposite order in the file, chain and header
// following, so that the table order stays the same but every step of the
// chain goes backwards through the file.
void reverseBlocksInFile(Bytes& file) {
  // The header's own length is stored in the file at byte 2; the data blocks start right behind
  // it.
  const std::size_t headerSize = codec::getU16(&file[2]);
  const std::size_t blockSize = 1024;
  const auto blocks = static_cast<std::uint16_t>((file.size() - headerSize) / blockSize);
  // Mirrors a block number: of 143 blocks, 1 becomes 143 and 143 becomes 1. Zero means no block
  // and has to stay zero, or the chain would lose its ends.
  auto moved = [&](std::uint16_t block) { return block == 0 ? 0 : static_cast<std::uint16_t>(blocks + 1 - block); };
  Bytes reversed(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headerSize));
  reversed.resize(file.size());
  for (std::uint16_t b = 1; b <= blocks; ++b) {
    // Block numbers start at 1, hence the subtraction on both sides.
    const std::uint8_t* from = &file[headerSize + (b - 1) * blockSize];
    std::uint8_t* to = &reversed[headerSize + (moved(b) - 1) * blockSize];
    std::copy(from, from + blockSize, to);
    // Both links of the block, next and previous, are renumbered. Which record follows which does
    // not change, just where the blocks lie.
    codec::putU16(to, moved(codec::getU16(from)));
    codec::putU16(to + 2, moved(codec::getU16(from + 2)));
  }
  // The header names blocks at these two places as well, so they are mirrored like the links.
  codec::putU16(&reversed[0x0E], moved(codec::getU16(&file[0x0E])));
  codec::putU16(&reversed[0x10], moved(codec::getU16(&file[0x10])));
  file = std::move(reversed);
}

TEST(ReadAheadTest, AScanReadsManyBlocksPerCall) {
  MemoryStorage storage;
  writeTable(storage);
  const std::size_t blocks = (storage.bytes(kTable).size() - codec::getU16(&storage.bytes(kTable)[2])) / 1024;
  ASSERT_GT(blocks, 128u);
  // Reset after the table is written, so that the count covers opening and scanning it and nothing
  // else.
  storage.readCalls = 0;
  std::vector<std::int64_t> numbers = numbersInTableOrder(storage);
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRecords));
  // For 143 blocks the limit is 14 calls, where reading block by block would take at least 143.
  EXPECT_LT(storage.readCalls, static_cast<int>(blocks / 10)) << "blocks: " << blocks;
}

TEST(ReadAheadTest, AChainRunningBackwardsThroughTheFileIsReadInTableOrder) {
  MemoryStorage storage;
  writeTable(storage);
  const std::vector<std::int64_t> inFileOrder = numbersInTableOrder(storage);
  // Changes the stored bytes in place, so the second scan opens the same path with the new
  // arrangement.
  reverseBlocksInFile(storage.bytes(kTable));
  EXPECT_EQ(numbersInTableOrder(storage), inFileOrder);
}

TEST(ReadAheadTest, MovingToARecordReportedByAnotherCursorFindsIt) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "blocks reversed in the file" : "blocks in file order");
    MemoryStorage storage;
    writeTable(storage);
    if (reversed) reverseBlocksInFile(storage.bytes(kTable));
    TableReader table(storage, kTable);
    struct Place {
      std::uint16_t block;
      int index;
      std::uint32_t number;
      Bytes record;
    };
    // Every 97th of 6000 records gives 62 places, from record 0 to record 5917. The bytes are
    // copied because the cursor moves on.
    std::vector<Place> places;
    for (RecordCursor c = table.records(); c.next();)
      if (c.recordNumber() % 97 == 0)
        places.push_back({c.blockNumber(), c.indexInBlock(), c.recordNumber(), Bytes(c.record().begin(), c.record().end())});
    // A second cursor of the same table, which has not visited the places itself.
    RecordCursor jumper = table.records();
    // Backwards, so that each jump leaves the blocks read before.
    for (auto p = places.rbegin(); p != places.rend(); ++p) {
      jumper.moveTo(p->block, p->index, p->number);
      EXPECT_EQ(Bytes(jumper.record().begin(), jumper.record().end()), p->record) << "record " << p->number;
      const bool last = p->number + 1 == static_cast<std::uint32_t>(kRecords);
      // The jump must also leave the cursor able to go on: after moving to record 97, next has to
      // arrive at 98, in table order even where the file order is reversed.
      ASSERT_EQ(jumper.next(), !last);
      if (!last) {
        EXPECT_EQ(std::get<std::int64_t>(table.value(jumper.record(), 1)), p->number + 1);
      }
    }
  }
}

TEST(ReadAheadTest, SmallBlobsOfNeighbouringRecordsShareOneRead) {
  MemoryStorage storage;
  TableDefinition definition;
  // Part of the memo's 11 bytes is taken by the blob descriptor, so the leader is shorter than the
  // notes and each note goes to the .MB.
  definition.fields = {{"Number", FieldKind::Long, 4}, {"Note", FieldKind::Memo, 11}};
  createTable(storage, kTable, definition);
  {
    TableWriter writer(storage, kTable);
    for (int i = 0; i < 2000; ++i)
      writer.append({std::int64_t{i}, "a note longer than its leader, number " + std::to_string(i)});
    writer.close();
  }
  // Set before the reader is opened, so the reads of opening the table count too.
  storage.readCalls = 0;
  TableReader table(storage, kTable);
  int i = 0;
  for (RecordCursor c = table.records(); c.next(); ++i)
    ASSERT_EQ(std::get<std::string>(table.value(c.record(), 1)), "a note longer than its leader, number " + std::to_string(i));
  EXPECT_EQ(i, 2000);
  // Under 200 reads for 2000 notes means that one read has to serve more than ten records on
  // average.
  EXPECT_LT(storage.readCalls, 200) << "about one read per 4 KiB block of the .MB";
}

}  // namespace
}  // namespace dorven::engine
