#pragma once
// The data blocks of a .DB file: a 6-byte header (next, previous, offset of the
// last record) followed by packed records. Shared by the reader and the writer.

#include <cstdint>
#include <filesystem>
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
