#pragma once
// Reading a Paradox table: its header, its records in table order (the chain of
// data blocks from the first block) and the values of their fields, blobs
// included. A scan reads a run of consecutive blocks per system call into one buffer. Opening sees the
// changes of every writer of this process (TableWriter.h).
//
// Throws on open: NotFoundError (no .DB, or blob fields without a .MB),
// CorruptFileError, PasswordProtectedError, platform::IoError.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/Header.h"
#include "engine/InRecordDecoding.h"
#include "engine/Value.h"
#include "platform/Storage.h"

namespace dorven::engine {

class TableReader;
struct DataBlockHeader;

// Walks the records in table order. The record span stays valid until the next call.
class RecordCursor {
 public:
  explicit RecordCursor(const TableReader& table);

  // Moves to the next record; false after the last. Throws CorruptFileError on a
  // damaged block, a looping chain, or a chain whose records, when it ends,
  // are not as many as the header counts.
  bool next() {
    // The step to the next record of the block held, inline: a scan takes it
    // for every record, and the records of a block lie one after another.
    if (indexInBlock_ >= 0 && indexInBlock_ + 1 < recordsInBlock_) {
      ++recordNumber_;
      ++indexInBlock_;
      record_ += recordSize_;
      return true;
    }
    return nextFromNextBlock();
  }
  std::span<const std::uint8_t> record() const { return {record_, recordSize_}; }
  std::uint32_t recordNumber() const { return recordNumber_; }  // 0-based, in table order
  // Where the current record lives: its data block and place in that block.
  std::uint16_t blockNumber() const { return currentBlock_; }
  int indexInBlock() const { return indexInBlock_; }

  // Stands on the record at `index` of data block `block`, numbered
  // `recordNumber`, as a cursor of the same, unchanged table reported them;
  // next() goes on after it. Reads nothing when the block is already held.
  // Throws CorruptFileError when the block does not hold such a record.
  void moveTo(std::uint16_t block, int index, std::uint32_t recordNumber);

 private:
  bool nextFromNextBlock();
  bool loadNextBlock();
  // Makes `block` the current one, reading it (and, when `readAhead`, the
  // blocks after it, which a chain in file order visits next) unless held.
  DataBlockHeader enterBlock(std::uint32_t block, bool readAhead);

  const TableReader& table_;
  std::size_t recordSize_;
  std::vector<std::uint8_t> window_;  // consecutive blocks as read from the file
  std::uint32_t windowFirst_ = 0;
  std::uint32_t windowBlocks_ = 0;
  std::size_t windowBytesRead_ = 0;
  const std::uint8_t* blockData_ = nullptr;
  const std::uint8_t* record_ = nullptr;  // the current record, in blockData_
  std::uint16_t currentBlock_ = 0;
  std::uint32_t nextBlock_;
  std::uint32_t blocksVisited_ = 0;
  int recordsInBlock_ = 0;
  int indexInBlock_ = -1;
  std::uint32_t recordNumber_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

class TableReader {
 public:
  TableReader(platform::Storage& storage, const std::filesystem::path& file);

  const TableHeader& header() const { return header_; }
  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::filesystem::path>& blobPath() const { return blobPath_; }

  // The field's position, names compared without regard to ASCII case; nothing if absent.
  std::optional<int> fieldIndex(std::string_view name) const;

  RecordCursor records() const { return RecordCursor(*this); }

  // Decodes one field of a record. Blob values are read from the .MB; a damaged one
  // throws CorruptFileError.
  Value value(std::span<const std::uint8_t> record, int field) const;
  // The same into `into`, reusing the text it holds: a scan that keeps one row of
  // values allocates nothing per field.
  void readValue(std::span<const std::uint8_t> record, int field, Value& into) const {
    if (static_cast<std::size_t>(field) >= header_.fields.size()) refuseField(field);  // a negative one too
    readField(record, field, into);
  }
  // Every field of a record into `row`, one value per field, reusing its texts.
  void readRecord(std::span<const std::uint8_t> record, std::vector<Value>& row) const;

 private:
  friend class RecordCursor;

  // Inline: a scan reads every field of every record.
  void readField(std::span<const std::uint8_t> record, int field, Value& into) const {
    const FieldDescriptor& f = header_.fields[static_cast<std::size_t>(field)];
    if (isBlob(f.kind))
      readBlob(record, field, into);
    else
      decoding::decodeInRecord(f, record.data() + f.offset, into);
  }
  // A blob field's value, from the record or the .MB.
  void readBlob(std::span<const std::uint8_t> record, int field, Value& into) const;
  [[noreturn]] void refuseField(int field) const;

  std::filesystem::path path_;
  std::unique_ptr<platform::ReadableFile> file_;
  TableHeader header_;
  std::uint32_t blocksPresent_ = 0;
  std::optional<std::filesystem::path> blobPath_;
  std::unique_ptr<BlobFile> blobs_;
};

}  // namespace dorven::engine
