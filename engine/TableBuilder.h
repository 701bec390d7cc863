#pragma once
// Writing a whole table in one pass, for rewrites (restructure, pack, secondary
// indexes): records given in their final order fill the blocks to capacity,
// chained 1 -> 2 -> ...; no free blocks. finish() writes the header with its
// counters and, for a keyed table, the .PX built from the blocks' first keys.
// The paths may be scratch paths: nothing is derived from their names.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/BlobFileWriter.h"
#include "engine/Header.h"
#include "engine/PrimaryIndex.h"
#include "platform/Storage.h"

namespace dorven::engine {

class TableBuilder {
 public:
  // `header` has its fields laid out and its headerSize matching its bytes
  // (serialiseHeader); its counters are set here. Creates `dbFile` and, when
  // given, an empty `mbFile`, replacing files of those names.
  TableBuilder(platform::Storage& storage, TableHeader header, std::filesystem::path dbFile,
               std::optional<std::filesystem::path> mbFile, std::optional<std::filesystem::path> pxFile);

  // Where blob values of new records go; nullptr when the table has no .MB.
  BlobFileWriter* blobs() { return blobs_.get(); }

  // Appends a record of header().recordSize bytes. Throws TableFullError.
  void add(std::span<const std::uint8_t> record);

  // Writes what is buffered, the header, the .MB and the .PX; returns the header written.
  const TableHeader& finish();

  const TableHeader& header() const { return header_; }

 private:
  void closeBlock();
  void writeBuffered();

  platform::Storage& storage_;
  TableHeader header_;
  std::filesystem::path dbFile_;
  std::optional<std::filesystem::path> pxFile_;
  std::unique_ptr<platform::WritableFile> file_;
  std::unique_ptr<BlobFileWriter> blobs_;
  std::vector<std::uint8_t> buffer_;  // whole blocks not yet written, the open one last
  std::uint32_t bufferFirstBlock_ = 1;
  std::uint32_t blocks_ = 0;          // blocks started so far
  int recordsInBlock_ = 0;
  std::vector<IndexEntry> index_;
  int keySize_ = 0;
};

}  // namespace dorven::engine
