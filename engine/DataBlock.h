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

// Reads block `block` into `buffer` (resized to the block size; bytes missing at the
// end of a short last block read as zero) and checks its header against the table.
// Throws CorruptFileError naming `path` for a block outside the file or a bad count.
DataBlockHeader readDataBlock(const platform::ReadableFile& file, const std::filesystem::path& path,
                              const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t block,
                              std::vector<std::uint8_t>& buffer);

// Checks the header of block `block` held at `bytes` (a whole block) against the table.
DataBlockHeader checkDataBlock(const std::uint8_t* bytes, const std::filesystem::path& path, const TableHeader& header,
                               std::uint32_t blocksPresent, std::uint32_t block);

void writeDataBlockHeader(std::uint8_t* block, const DataBlockHeader& h, int recordSize);

}  // namespace dorven::engine
