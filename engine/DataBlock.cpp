/*
 * Reads blocks of a table file into a caller's buffer, checks their headers and writes headers
 * back. A read returns the number of bytes the file gave, and the check needs that number, because
 * the zero fill hides where a short block ended. Block numbers start at 1, and the caller supplies
 * the count of blocks present.
 */
#include "engine/DataBlock.h"

#include <algorithm>

#include "engine/Codec.h"
#include "engine/Errors.h"

namespace dorven::engine {

std::uint32_t blocksInFile(const TableHeader& header, std::uint64_t fileSize) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (fileSize <= header.headerSize) return 0;
  // Rounds up, so a single byte past the header counts as a block.
  return static_cast<std::uint32_t>((fileSize - header.headerSize + header.blockSize() - 1) / header.blockSize());
}

namespace {
CorruptFileError blockError(const std::filesystem::path& path, std::uint32_t block, const std::string& what) {
  return CorruptFileError(path, "block " + std::to_string(block) + ": " + what);
}
}  // namespace

std::size_t readDataBlocks(const platform::ReadableFile& file, const std::filesystem::path& path,
                           const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t first,
                           std::uint32_t count, std::vector<std::uint8_t>& buffer) {
  if (first == 0 || first > blocksPresent) throw blockError(path, first, "beyond the end of the file");
  // `first` is known to lie within the file here, so the subtraction cannot wrap.
  count = std::min(count, blocksPresent - first + 1);
  buffer.resize(static_cast<std::size_t>(count) * header.blockSize());
  const std::size_t got = file.readAt(header.blockOffset(first), buffer);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), 0);
  return got;
}

DataBlockHeader checkDataBlock(const std::uint8_t* bytes, std::size_t available, const std::filesystem::path& path,
                               const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t block) {
  if (available < kDataBlockHeaderSize) throw blockError(path, block, "truncated");
  DataBlockHeader h;
  h.next = codec::getU16(bytes);
  h.previous = codec::getU16(bytes + 2);
  // Signed, because an empty block stores minus one record size.
  auto lastOffset = static_cast<std::int16_t>(codec::getU16(bytes + 4));
  // With records of 100 bytes, -100 means none, 0 means one and 200 means three; 150 or -200 is
  // refused.
  if (lastOffset < -static_cast<int>(header.recordSize) || (lastOffset + header.recordSize) % header.recordSize != 0)
    throw blockError(path, block,
                     "last-record offset " + std::to_string(lastOffset) + " is not a multiple of the record size");
  h.records = lastOffset / header.recordSize + 1;
  if (h.records > header.recordsPerBlock())
    throw blockError(path, block, std::to_string(h.records) + " records do not fit the block");
  // A next of 0 passes, as no block has that number.
  if (h.next > blocksPresent)
    throw blockError(path, block, "next block " + std::to_string(h.next) + " is beyond the end of the file");
  return h;
}

DataBlockHeader readDataBlock(const platform::ReadableFile& file, const std::filesystem::path& path,
                              const TableHeader& header, std::uint32_t blocksPresent, std::uint32_t block,
                              std::vector<std::uint8_t>& buffer) {
  const std::size_t got = readDataBlocks(file, path, header, blocksPresent, block, 1, buffer);
  return checkDataBlock(buffer.data(), got, path, header, blocksPresent, block);
}

void writeDataBlockHeader(std::uint8_t* block, const DataBlockHeader& h, int recordSize) {
  codec::putU16(block, h.next);
  codec::putU16(block + 2, h.previous);
  // No records gives a negative offset that wraps to 16 bits: -100 is stored as 0xFF9C, which
  // checkDataBlock reads back as 0 records.
  codec::putU16(block + 4, static_cast<std::uint16_t>((h.records - 1) * recordSize));
}

}  // namespace dorven::engine
