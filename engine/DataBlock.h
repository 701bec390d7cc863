#pragma once
// The data blocks of a .DB file: a 6-byte header (next, previous, offset of the
// last record) followed by packed records. Shared by the reader and the writer.
// Private to the engine: the layers above read and write records through
// TableReader and TableWriter.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/Header.h"
#include "platform/Storage.h"

namespace dorven::engine {

struct DataBlockHeader {
  std::uint16_t next = 0;
  std::uint16_t previous = 0;
  int records = 0;
};

inline constexpr int kDataBlockHeaderSize = 6;

// Where record `index` starts, counted from the first byte of its block.
constexpr std::size_t recordOffsetInBlock(int index, std::size_t recordSize) {
  return kDataBlockHeaderSize + static_cast<std::size_t>(index) * recordSize;
}

// How many records of `recordSize` bytes a block of `blockSize` bytes holds.
constexpr int recordsFitting(int blockSize, int recordSize) { return (blockSize - kDataBlockHeaderSize) / recordSize; }

// A view of the records of one block held in memory (the bytes are not
// owned): `Byte` is std::uint8_t to change them, const std::uint8_t to read.
// The count of records is the caller's, as the header in the bytes may not
// be stamped yet; every index given must lie within the block.
template <typename Byte>
class BasicBlockView {
 public:
  BasicBlockView(Byte* block, std::size_t recordSize) : block_(block), recordSize_(recordSize) {}

  Byte* recordAt(int index) const { return block_ + recordOffsetInBlock(index, recordSize_); }
  // The bytes from the block's start to the end of its first `records` records.
  std::span<Byte> used(int records) const { return {block_, recordOffsetInBlock(records, recordSize_)}; }

  // Of a block holding `records`, moves the records from `at` on up by one and
  // copies `record` into the place freed.
  void insert(int at, int records, std::span<const std::uint8_t> record) const
    requires(!std::is_const_v<Byte>)
  {
    std::copy_backward(recordAt(at), recordAt(records), recordAt(records + 1));
    std::copy(record.begin(), record.end(), recordAt(at));
  }
  // Of a block holding `records`, moves the records after `at` down over it.
  void erase(int at, int records) const
    requires(!std::is_const_v<Byte>)
  {
    std::copy(recordAt(at + 1), recordAt(records), recordAt(at));
  }
  // Copies record `from` over record `to`.
  void copyRecord(int from, int to) const
    requires(!std::is_const_v<Byte>)
  {
    std::copy(recordAt(from), recordAt(from + 1), recordAt(to));
  }
  // Of a block holding `records`, copies those from `keep` on to the start of
  // `upper`: the upper half of a split, the lower staying here.
  void split(int keep, int records, const BasicBlockView& upper) const
    requires(!std::is_const_v<Byte>)
  {
    std::copy(recordAt(keep), recordAt(records), upper.recordAt(0));
  }

 private:
  Byte* block_;
  std::size_t recordSize_;
};

using BlockView = BasicBlockView<std::uint8_t>;
using ConstBlockView = BasicBlockView<const std::uint8_t>;

// Blocks physically present in a file of `fileSize` bytes; a short last block counts.
std::uint32_t blocksInFile(const TableHeader& header, std::uint64_t fileSize);

// Reads up to `count` blocks from block `first` on into `buffer` (resized to
// the blocks there are, no further than the file's last; bytes missing at the
// end of a short last block read as zero). Returns how many bytes the file
// gave. Throws CorruptFileError naming `path` when `first` is outside the file.
std::size_t readDataBlocks(const platform::ReadableFile& file, const std::filesystem::path& path,
                           const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t first,
                           std::uint32_t count, std::vector<std::uint8_t>& buffer);

// Checks the header of block `block` held at `bytes`, of which the file gave
// `available` (a whole block is there, zero padded), against the table.
DataBlockHeader checkDataBlock(const std::uint8_t* bytes, std::size_t available, const std::filesystem::path& path,
                               const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t block);

// Reads block `block` into `buffer` and checks its header: readDataBlocks and
// checkDataBlock for one block.
DataBlockHeader readDataBlock(const platform::ReadableFile& file, const std::filesystem::path& path,
                              const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t block,
                              std::vector<std::uint8_t>& buffer);

void writeDataBlockHeader(std::uint8_t* block, const DataBlockHeader& h, int recordSize);

}  // namespace dorven::engine
