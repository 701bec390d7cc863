#pragma once
// Changing the records of a table (TableCreation.h makes new ones).
//
// TableWriter appends, changes and deletes records in place. In an unkeyed table appends go
// to the end and are block-buffered: the last block lives in memory and is
// written when the next block is needed or on flush. In a keyed table a record
// goes into the block that holds its key range, a full block is split in two,
// and a duplicate key is refused with KeyViolationError; the .PX is rebuilt on
// flush. The header and the .MB header are written on flush. Deleting the last
// record of a block moves the block to the free list, and later appends reuse it.
// Alpha keys are ordered by their bytes, which is the table's order only under
// the "ascii" sort order: under any other, inserting a record or changing a key
// is refused before anything is written. close() also brings the table's
// secondary indexes in step with the records (rebuilt, or removed with a warning).
//
// A writer holds its changes until flush, but no open in this process misses
// them: opening a table (reader or writer) first flushes every writer of this
// process that holds unwritten changes to the same file.
//
// Throws: NotFoundError, CorruptFileError, PasswordProtectedError, NotWritableError
// (write-protected, needs repair, level 3), KeyViolationError, ValueError (a value that does
// not fit its field; the table is unchanged), TableFullError (no more blocks;
// the table is unchanged), platform::IoError.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/BlobFileWriter.h"
#include "engine/Header.h"
#include "engine/PrimaryIndex.h"
#include "engine/Value.h"
#include "platform/Storage.h"

namespace dorven::engine {

struct DataBlockHeader;

// Throws NotWritableError naming `file` and its sort order when an alpha field
// is part of the key of `header` and the sort order is not "ascii" (0x00):
// keys ordered by their bytes would not be in the order the table's sort
// order gives them.
void requireKeysOrderedByBytes(const TableHeader& header, const std::filesystem::path& file);

class TableWriter {
 public:
  TableWriter(platform::Storage& storage, const std::filesystem::path& file);
  // Closes; errors and warnings are lost here, so call close() first.
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  const TableHeader& header() const { return header_; }

  // Appends a record at the end of the table order. `values` are in field order;
  // missing trailing values are null. An auto-increment field given null is
  // numbered by the table; one given a value keeps it and raises the counter to
  // it when higher. Returns the record's number (0-based, table order).
  std::uint32_t append(const std::vector<Value>& values);

  // Replaces all values of a record; a null auto-increment value keeps the old one.
  void update(std::uint32_t recordNumber, const std::vector<Value>& values);
  // As update, but only the first values.size() fields change; the others keep
  // their stored bytes.
  void updateLeading(std::uint32_t recordNumber, const std::vector<Value>& values);

  void remove(std::uint32_t recordNumber);
  // Removes the records numbered `ascendingRecordNumbers` (before the removal;
  // strictly ascending) in one pass over the chain: each block that changes is
  // written once, and a block left empty goes to the free list as remove() does.
  // Throws ValueError, before writing anything, for numbers out of order or of no record.
  void removeRecords(const std::vector<std::uint32_t>& ascendingRecordNumbers);

  // Writes the buffered blocks, the .MB, the .PX and the header.
  void flush();
  // Flushes, then, when records changed since the last close, rebuilds the
  // table's secondary indexes or removes those it cannot rebuild. Returns the
  // warnings naming removed indexes. The writer stays usable.
  std::vector<std::string> close();

 private:
  struct Location {
    std::uint16_t block;
    int index;
  };

  enum class Missing { Null, Kept };
  // Blanks are left as they stand when the record was zeroed just before:
  // zeros are every blank but a BCD's.
  enum class Blanks { Written, AlreadyZero };
  void encodeRecord(const std::vector<Value>& values, bool keepAutoIncrement, Missing missing, Blanks blanks);
  // A new record: zeroed, then encoded.
  void encodeNewRecord(const std::vector<Value>& values);
  void replace(std::uint32_t recordNumber, const std::vector<Value>& values, Missing missing);
  void loadTail();
  // Writes the tail's count into its block header.
  void stampTailHeader();
  void writeTail();
  // The full tail joins the run of filled blocks held for one write.
  void holdFullTail();
  // Writes what is held (the run, the keyed block) and forgets the keyed block:
  // called before anything reads or changes blocks in the file.
  void writeHeldBlocks();
  // Keyed tables: data block `number`, held in memory across inserts.
  DataBlockHeader holdKeyedBlock(std::uint16_t number);
  Location locate(std::uint32_t recordNumber);
  void unlinkEmptyBlock(std::uint16_t block, std::uint16_t previous, std::uint16_t next);
  void writeU16(std::uint64_t offset, std::uint16_t value);
  std::uint16_t allocateBlock();
  void loadIndex();
  // Keyed tables: the index entry whose block holds `key`'s range, and the record
  // position in that block (read into `block`) where the key is or would go.
  std::size_t entryFor(const std::uint8_t* key) const;
  std::pair<int, bool> findInBlock(const std::vector<std::uint8_t>& block, int records, const std::uint8_t* key) const;
  std::uint32_t insertKeyed();  // returns the record's number
  std::uint32_t appendKeyed(const std::vector<Value>& values);
  void writeBlock(std::uint16_t number, std::vector<std::uint8_t>& block, const DataBlockHeader& h);
  void markChanged();
  bool updateInTail(std::uint32_t recordNumber, const std::vector<Value>& values, Missing missing);

  platform::Storage& storage_;
  std::filesystem::path path_;
  std::unique_ptr<platform::WritableFile> file_;
  TableHeader header_;
  std::unique_ptr<BlobFileWriter> blobs_;
  std::uint32_t blocksPresent_ = 0;
  std::vector<std::uint8_t> record_;
  std::vector<std::uint8_t> tail_;  // the last block of the chain, when loaded
  std::uint16_t tailBlock_ = 0;     // 0: not loaded
  int tailRecords_ = 0;
  bool tailDirty_ = false;
  // Unkeyed appends: filled blocks following each other in the file, written
  // together rather than one system call per block.
  std::vector<std::uint8_t> heldBlocks_;
  std::uint16_t heldFirstBlock_ = 0;
  struct KeyedBlock;
  std::unique_ptr<KeyedBlock> keyed_;
  bool headerDirty_ = false;
  bool changedSinceClose_ = false;
  bool pending_ = false;  // listed among the writers with unwritten changes
  std::filesystem::path indexPath_;  // keyed tables only
  std::vector<IndexEntry> index_;    // keyed tables: data blocks in chain order
  int keySize_ = 0;
};

}  // namespace dorven::engine
