/*
 * Opens a table by parsing its header, counting its blocks and finding its blob file, then serves
 * record bytes and decoded values from it. A cursor follows the chain of block numbers, not file
 * order; it keeps a window of consecutive blocks in memory and reads again only when asked for a
 * block outside it. Record spans point into that window, so values must be decoded before the
 * cursor moves on. Blob fields take a second path, through their descriptor to the blob file.
 */
#include "engine/TableReader.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/PendingWriters.h"
#include "engine/TableHeaderReader.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {
constexpr std::size_t kGraphicPrefixSize = 8;
}  // namespace

TableReader::TableReader(platform::Storage& storage, const std::filesystem::path& file) : path_(file) {
  // Must come before the file is looked for or opened, or changes still held by writers of this
  // process would be missed.
  flushPendingWrites(file);
  if (!storage.exists(file)) throw NotFoundError(file);
  file_ = storage.openRead(file);
  header_ = readTableHeader(*file_, path_);
  if (header_.encryption != 0) throw PasswordProtectedError(path_);
  blocksPresent_ = blocksInFile(header_, file_->size());
  bool hasBlobFields = std::any_of(header_.fields.begin(), header_.fields.end(),
                                   [](const FieldDescriptor& f) { return isBlob(f.kind); });
  if (hasBlobFields) {
    blobPath_ = findCompanionFile(storage, path_, ".mb");
    if (!blobPath_) throw NotFoundError(path_.parent_path() / (path_.stem().string() + ".MB"));
    blobs_ = std::make_unique<BlobFile>(storage, *blobPath_);
  }
}

std::optional<int> TableReader::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < header_.fields.size(); ++i)
    if (platform::equalIgnoringAsciiCase(header_.fields[i].name, name)) return static_cast<int>(i);
  return std::nullopt;
}

Value TableReader::value(std::span<const std::uint8_t> record, int field) const {
  Value v;
  readValue(record, field, v);
  return v;
}

void decoding::decodeOtherInRecord(const FieldDescriptor& field, const std::uint8_t* p, Value& into) {
  switch (field.kind) {
    case FieldKind::Alpha: {
      std::string_view text = codec::alphaText(p, field.size);
      if (text.empty())
        into.emplace<std::monostate>();
      else
        assignText(into, text);
      return;
    }
    case FieldKind::Bytes: return assignDecoded(into, codec::decodeBytes(p, field.size));
    case FieldKind::Bcd: return assignDecoded(into, codec::decodeBcd(p, field.sizeByte));
    default: into.emplace<std::monostate>();
  }
}

[[noreturn]] void TableReader::refuseField(int field) const {
  throw std::out_of_range(path_.string() + ": no field " + std::to_string(field + 1));
}

void TableReader::readRecord(std::span<const std::uint8_t> record, std::vector<Value>& row) const {
  row.resize(header_.fields.size());
  for (std::size_t i = 0; i < row.size(); ++i) readField(record, static_cast<int>(i), row[i]);
}

void TableReader::readBlob(std::span<const std::uint8_t> record, int field, Value& into) const {
  const FieldDescriptor& f = header_.fields[static_cast<std::size_t>(field)];
  const std::uint8_t* p = record.data() + f.offset;
  const int leader = f.size - kBlobDescriptorSize;
  codec::BlobDescriptor d = codec::decodeBlobDescriptor(p + leader);
  if (d.isNull()) {
    into = std::monostate{};
    return;
  }
  if (d.offsetAndIndex == 0) {
    // The value starts the field and may fill only the leader. With a 20-byte field the leader is
    // 20 - 10 = 10; a length of 40 would run on into the descriptor.
    if (d.length > static_cast<std::uint32_t>(leader))
      throw CorruptFileError(path_, "field " + std::to_string(field + 1) + ": value of " + std::to_string(d.length) +
                                        " bytes has no place in the blob file");
    decoding::assignText(into, std::string_view(reinterpret_cast<const char*>(p), d.length));
    return;
  }
  std::string stored = blobs_->read(d);
  if (f.kind == FieldKind::Graphic) {
    if (stored.size() < kGraphicPrefixSize) throw CorruptFileError(blobs_->path(), "graphic value shorter than its prefix");
    stored.erase(0, kGraphicPrefixSize);
  }
  into = std::move(stored);
}

namespace {
// Read per system call when scanning: several blocks of the usual sizes.
constexpr std::size_t kReadAheadBytes = 64 * 1024;
}  // namespace

RecordCursor::RecordCursor(const TableReader& table)
    : table_(table), recordSize_(table.header_.recordSize), nextBlock_(table.header_.firstBlock) {}

DataBlockHeader RecordCursor::enterBlock(std::uint32_t block, bool readAhead) {
  const TableHeader& header = table_.header_;
  const std::size_t blockSize = static_cast<std::size_t>(header.blockSize());
  if (block < windowFirst_ || block >= windowFirst_ + windowBlocks_) {
    // If the read throws, no block counts as held, so a later call cannot use a half-changed
    // window.
    windowBlocks_ = 0;  // until the read succeeds
    // With 2 KiB blocks a scan asks for 65536 / 2048 = 32 blocks; moveTo asks for one, as its next
    // jump may lead anywhere.
    const auto count = readAhead ? static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadBytes / blockSize)) : 1;
    windowBytesRead_ = readDataBlocks(*table_.file_, table_.path_, header, table_.blocksPresent_, block, count, window_);
    windowFirst_ = block;
    windowBlocks_ = static_cast<std::uint32_t>(window_.size() / blockSize);
  }
  const std::size_t start = (block - windowFirst_) * blockSize;
  blockData_ = window_.data() + start;
  currentBlock_ = static_cast<std::uint16_t>(block);
  // Passes on how much of this block was really read, which is less for a short last block. The
  // comparison avoids an unsigned wrap when the read ended before the block's start.
  return checkDataBlock(blockData_, windowBytesRead_ > start ? windowBytesRead_ - start : 0, table_.path_, header,
                        table_.blocksPresent_, block);
}

bool RecordCursor::loadNextBlock() {
  while (nextBlock_ != 0) {
    // A chain without repeats visits a block once at most, so one visit more than there are blocks
    // proves a loop.
    if (++blocksVisited_ > table_.blocksPresent_)
      throw CorruptFileError(table_.path_, "the chain of data blocks loops (at block " + std::to_string(nextBlock_) + ")");
    DataBlockHeader h = enterBlock(nextBlock_, true);
    nextBlock_ = h.next;
    if (h.records > 0) {
      recordsInBlock_ = h.records;
      indexInBlock_ = 0;
      return true;
    }
  }
  return false;
}

bool RecordCursor::nextFromNextBlock() {
  // The first record keeps number 0. Stepping past the last one adds 1 more, so after 18 records
  // the number is 18, which is what the header's count is compared with below.
  if (started_) ++recordNumber_;
  started_ = true;
  if (loadNextBlock()) {
    record_ = ConstBlockView(blockData_, recordSize_).recordAt(indexInBlock_);
    return true;
  }
  // Sends further next() calls back here; ended_ then keeps the raised record number from being
  // checked again.
  indexInBlock_ = -1;
  recordsInBlock_ = 0;
  if (!ended_) {
    ended_ = true;
    // A chain cut short must not pass for a shorter table.
    if (recordNumber_ != table_.header_.numRecords)
      throw CorruptFileError(table_.path_, "the chain of data blocks holds " + std::to_string(recordNumber_) +
                                               " records, the header counts " +
                                               std::to_string(table_.header_.numRecords));
  }
  return false;
}

void RecordCursor::moveTo(std::uint16_t block, int index, std::uint32_t recordNumber) {
  // A count of 0 means no records are held, as before the first read or after the end, even if the
  // block number matches.
  if (block != currentBlock_ || recordsInBlock_ == 0) {
    DataBlockHeader h = enterBlock(block, false);
    nextBlock_ = h.next;
    recordsInBlock_ = h.records;
    // The chain is counted afresh from here, with this block as the first.
    blocksVisited_ = 1;
  }
  if (index < 0 || index >= recordsInBlock_)
    throw CorruptFileError(table_.path_, "block " + std::to_string(block) + " holds no record " + std::to_string(index + 1));
  indexInBlock_ = index;
  record_ = ConstBlockView(blockData_, recordSize_).recordAt(index);
  recordNumber_ = recordNumber;
  started_ = true;
}

}  // namespace dorven::engine
