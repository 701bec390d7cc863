/*
 * Builds the complete index in memory before touching the file. Blocks are packed level by level
 * from the data blocks' entries upwards, then numbered and chained, then described in a 2048-byte
 * header. The block count n does double duty: the root is built last, so n is also its number.
 */
#include "engine/PrimaryIndex.h"

#include <cstring>

#include "engine/Codec.h"
#include "engine/DataBlock.h"

namespace dorven::engine {

namespace {

constexpr std::size_t kIndexHeaderSize = 2048;
constexpr std::uint8_t kPrimaryIndexType = 1;

// The three trailing 16-bit numbers of an index record: record encoding, taken
// as unsigned so that block numbers above 32767 keep their bits.
void putIndexNumber(std::uint8_t* p, std::uint32_t value) {
  // Flips the top bit and stores the high byte first: 5 becomes 80 05 in hex, and 40000 (0x9C40)
  // becomes 1C 40.
  const auto v = static_cast<std::uint16_t>(value ^ 0x8000u);
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Key fields are the first fields of a record, so this is also the length of the record prefix
// that forms the key.
int keySize(const TableHeader& table) {
  int size = 0;
  for (int i = 0; i < table.primaryKeyFields; ++i) size += table.fields[i].size;
  return size;
}

void writePrimaryIndex(platform::Storage& storage, const std::filesystem::path& pxFile, const TableHeader& table,
                       const std::vector<IndexEntry>& entries) {
  const int keyBytes = keySize(table);
  const int recordSize = keyBytes + 6;
  const int blockSize = table.blockSize();
  const auto capacity = static_cast<std::size_t>(recordsFitting(blockSize, recordSize));

  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<IndexEntry> level = entries;
  int levels = 0;
  std::uint32_t totalEntries = 0;
  // With room for 100 entries a block, 250 entries fill three blocks, whose three entries then
  // fill one root: two levels, 253 entries in total. Without entries no block is made and just the
  // header gets written.
  while (!level.empty()) {
    ++levels;
    std::vector<IndexEntry> above;
    for (std::size_t start = 0; start < level.size(); start += capacity) {
      const std::size_t count = std::min(capacity, level.size() - start);
      std::vector<std::uint8_t> block(blockSize, 0);
      const BlockView view(block.data(), recordSize);
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const IndexEntry& e = level[start + i];
        std::uint8_t* r = view.recordAt(static_cast<int>(i));
        std::memcpy(r, e.firstKey.data(), keyBytes);
        putIndexNumber(r + keyBytes, e.block);
        putIndexNumber(r + keyBytes + 2, e.records);
        putIndexNumber(r + keyBytes + 4, 0);
        sum += e.records;
      }
      totalEntries += static_cast<std::uint32_t>(count);
      blocks.push_back(std::move(block));
      writeDataBlockHeader(blocks.back().data(), DataBlockHeader{0, 0, static_cast<int>(count)}, recordSize);
      // Blocks count from 1, so the size after the push is this block's number. The sum lets an
      // upper entry carry the records of everything below it.
      above.push_back(IndexEntry{level[start].firstKey, static_cast<std::uint16_t>(blocks.size()), sum});
    }
    // A single block is the root. Going on would put one entry into one more block without end.
    if (above.size() == 1) break;
    level = std::move(above);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {  // one chain through all levels
    // Index i holds block i + 1, so the next block is i + 2 and the previous one is i; 0 ends the
    // chain either way.
    codec::putU16(&blocks[i][0], static_cast<std::uint16_t>(i + 1 < blocks.size() ? i + 2 : 0));
    codec::putU16(&blocks[i][2], static_cast<std::uint16_t>(i));
  }

  const auto n = static_cast<std::uint16_t>(blocks.size());
  const std::size_t nameArea = table.fileVersionId >= 12 ? 261 : 79;
  std::vector<std::uint8_t> h(kIndexHeaderSize, 0);
  codec::putU16(&h[0x00], static_cast<std::uint16_t>(recordSize));
  codec::putU16(&h[0x02], kIndexHeaderSize);
  h[0x04] = kPrimaryIndexType;
  h[0x05] = table.blockSizeKiB;
  codec::putU32(&h[0x06], totalEntries);
  codec::putU16(&h[0x0A], n);
  codec::putU16(&h[0x0C], n);
  codec::putU16(&h[0x0E], n ? 1 : 0);
  codec::putU16(&h[0x10], n);
  codec::putU16(&h[0x1E], n ? n : 1);
  h[0x20] = static_cast<std::uint8_t>(n ? levels : 0);
  codec::putU16(&h[0x21], table.primaryKeyFields);
  h[0x29] = table.sortOrder;
  h[0x2C] = table.changeCount;
  h[0x39] = table.fileVersionId;
  codec::putU16(&h[0x3A], n);
  h[0x49] = 1;
  std::size_t pos = 0x58;
  for (int i = 0; i < table.primaryKeyFields; ++i) {
    h[pos++] = static_cast<std::uint8_t>(table.fields[i].kind);
    h[pos++] = static_cast<std::uint8_t>(table.fields[i].sizeByte);
  }
  pos += 4;
  // A long name is cut to leave at least one zero byte at the end of its area.
  std::memcpy(&h[pos], table.tableName.data(), std::min(table.tableName.size(), nameArea - 1));
  codec::putU16(&h[0x51], static_cast<std::uint16_t>(pos + nameArea));

  auto out = storage.openWrite(pxFile, platform::OpenMode::CreateOrTruncate);
  out->writeAt(0, h);
  for (std::size_t i = 0; i < blocks.size(); ++i) out->writeAt(kIndexHeaderSize + i * blockSize, blocks[i]);
}

}  // namespace dorven::engine
