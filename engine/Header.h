#pragma once
// The model of a .DB header (format levels 3 to 7) and its byte layout.
// parseHeader checks everything a reader relies on and throws CorruptFileError
// naming the file; serialiseHeader writes the model back.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/FieldKind.h"

namespace dorven::engine {

struct FieldDescriptor {
  std::string name;  // raw bytes in the table's code page
  FieldKind kind;
  int sizeByte;      // as in the field array (BCD: number of decimals)
  int size = 0;      // bytes in the record
  int offset = 0;    // from the start of the record
};

struct TableHeader {
  static constexpr std::uint8_t kKeyedTable = 0;
  static constexpr std::uint8_t kUnkeyedTable = 2;
  // Sort orders: "ascii" orders alpha values by their bytes.
  static constexpr std::uint8_t kAsciiSortOrder = 0x00;
  static constexpr std::uint8_t kAnsiIntlSortOrder = 0x62;

  std::uint16_t recordSize = 0;
  std::uint16_t headerSize = 2048;
  std::uint8_t fileType = kUnkeyedTable;
  std::uint8_t blockSizeKiB = 2;       // "maxTableSize"
  std::uint32_t numRecords = 0;
  std::uint16_t usedBlocks = 0;
  std::uint16_t fileBlocks = 0;
  std::uint16_t firstBlock = 0;
  std::uint16_t lastBlock = 0;
  std::uint16_t firstFreeBlock = 0;
  std::uint16_t primaryKeyFields = 0;
  std::uint8_t sortOrder = 0;
  std::uint8_t changeCount = 0;        // 0x2D, copied into the .PX
  std::uint8_t familyStamp = 0;        // 0x2E, copied into .VAL and .X files
  std::uint8_t writeProtected = 0;
  std::uint8_t fileVersionId = 12;
  std::uint8_t needsRepair = 0;        // any of the "modified" / "index update" flags
  std::uint32_t encryption = 0;        // 0 unless password-protected
  std::uint32_t autoIncrement = 0;     // highest value handed out
  std::uint16_t codePage = 0;          // 0 when the file names none (level 3)
  std::uint32_t lastWriteTime = 0;     // Unix seconds (level 4+)
  std::string tableName;
  std::string sortOrderName;
  std::vector<FieldDescriptor> fields;
  // The header bytes as read; fields the model does not cover are kept from here.
  std::vector<std::uint8_t> original;

  int blockSize() const { return blockSizeKiB * 1024; }
  bool keyed() const { return fileType == kKeyedTable; }
  bool hasExtension() const { return fileVersionId >= 5; }
  int recordsPerBlock() const;
  std::uint64_t blockOffset(std::uint32_t block) const {
    return headerSize + static_cast<std::uint64_t>(block - 1) * blockSize();
  }
};

// Bytes needed to know the full header length (headerSize sits at 0x02).
inline constexpr std::size_t kHeaderProbeSize = 0x58;

// Parses a whole header (bytes = the first headerSize bytes of the file, or all of
// a shorter file). Throws CorruptFileError naming `file`.
TableHeader parseHeader(std::span<const std::uint8_t> bytes, const std::filesystem::path& file);

// Fills offsets and sizes of the fields and the record size from their kinds.
void layOutFields(TableHeader& header);

// The header as bytes (headerSize long). A header that came from a file keeps
// its original bytes and only the counters change; a new one is built whole.
std::vector<std::uint8_t> serialiseHeader(const TableHeader& header);

}  // namespace dorven::engine
