#include "engine/TableBuilder.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/DataBlock.h"
#include "engine/Errors.h"

namespace dorven::engine {

namespace {

constexpr std::uint32_t kMaxBlocks = 0xFFFF;
// Blocks gathered before one write: few system calls, bounded memory.
constexpr std::size_t kWriteBatchBytes = 256 * 1024;

}  // namespace

TableBuilder::TableBuilder(platform::Storage& storage, TableHeader header, std::filesystem::path dbFile,
                           std::optional<std::filesystem::path> mbFile, std::optional<std::filesystem::path> pxFile)
    : storage_(storage), header_(std::move(header)), dbFile_(std::move(dbFile)), pxFile_(std::move(pxFile)) {
  header_.numRecords = 0;
  header_.usedBlocks = header_.fileBlocks = header_.firstBlock = header_.lastBlock = header_.firstFreeBlock = 0;
  file_ = storage_.openWrite(dbFile_, platform::OpenMode::CreateOrTruncate);
  if (mbFile) {
    BlobFileWriter::create(storage_, *mbFile);
    blobs_ = std::make_unique<BlobFileWriter>(storage_, *mbFile);
  }
  if (header_.keyed()) keySize_ = keySize(header_);
}

void TableBuilder::add(std::span<const std::uint8_t> record) {
  const int size = header_.recordSize;
  if (blocks_ == 0 || recordsInBlock_ == header_.recordsPerBlock()) {
    if (blocks_ == kMaxBlocks) throw TableFullError(dbFile_);
    if (blocks_ > 0) closeBlock();
    if (buffer_.size() >= kWriteBatchBytes) writeBuffered();
    ++blocks_;
    buffer_.resize(buffer_.size() + header_.blockSize(), 0);
    recordsInBlock_ = 0;
    if (header_.keyed()) index_.push_back(IndexEntry{{record.begin(), record.begin() + keySize_},
                                                     static_cast<std::uint16_t>(blocks_), 0});
  }
  std::uint8_t* block = buffer_.data() + buffer_.size() - header_.blockSize();
  std::memcpy(BlockView(block, size).recordAt(recordsInBlock_), record.data(), size);
  ++recordsInBlock_;
  ++header_.numRecords;
  if (header_.keyed()) ++index_.back().records;
}

// Sets the header of the full open block: another block follows it.
void TableBuilder::closeBlock() {
  std::uint8_t* block = buffer_.data() + buffer_.size() - header_.blockSize();
  writeDataBlockHeader(block, DataBlockHeader{static_cast<std::uint16_t>(blocks_ + 1),
                                              static_cast<std::uint16_t>(blocks_ - 1), recordsInBlock_},
                       header_.recordSize);
}

void TableBuilder::writeBuffered() {
  if (buffer_.empty()) return;
  file_->writeAt(header_.blockOffset(bufferFirstBlock_), buffer_);
  bufferFirstBlock_ += static_cast<std::uint32_t>(buffer_.size() / header_.blockSize());
  buffer_.clear();
}

const TableHeader& TableBuilder::finish() {
  if (blocks_ > 0) {
    std::uint8_t* block = buffer_.data() + buffer_.size() - header_.blockSize();
    writeDataBlockHeader(block, DataBlockHeader{0, static_cast<std::uint16_t>(blocks_ - 1), recordsInBlock_},
                         header_.recordSize);
  }
  writeBuffered();
  const auto n = static_cast<std::uint16_t>(blocks_);
  header_.usedBlocks = header_.fileBlocks = n;
  header_.firstBlock = n > 0 ? 1 : 0;
  header_.lastBlock = n;
  header_.lastWriteTime = static_cast<std::uint32_t>(std::time(nullptr));
  file_->writeAt(0, serialiseHeader(header_));
  file_->truncate(header_.blockOffset(n + 1));
  if (blobs_) blobs_->flush();
  if (pxFile_) writePrimaryIndex(storage_, *pxFile_, header_, index_);
  return header_;
}

}  // namespace dorven::engine
