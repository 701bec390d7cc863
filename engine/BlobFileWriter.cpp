/*
 * Appends values behind the last block of a .MB and hands back the descriptors for their records.
 * A large value is written at once as a block of its own, while small ones collect in one block in
 * memory that reaches the file when the next such block starts or on flush. Descriptors of small
 * values therefore point at bytes that may not be on disk yet, and flush must be called before the
 * writer goes away, as its destructor writes nothing. All blocks take their place from one running
 * end offset.
 */
#include "engine/BlobFileWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/BlobFile.h"
#include "engine/BlobPadding.h"
#include "engine/Errors.h"

namespace dorven::engine {

namespace {

constexpr std::uint32_t kSuballocationLimit = 2048;
constexpr int kChunkSize = 16;
// The 64 entries of 5 bytes from 0x0C end at byte 332, so data starts at the next chunk boundary,
// 0x15 * 16 = 336. That leaves 235 chunks for values.
constexpr int kFirstDataChunk = 0x15;
constexpr int kChunksPerBlock = 256;
constexpr int kHighestEntry = 0x3F;
constexpr std::size_t kEntryArrayOffset = 0x0C;
constexpr std::size_t kFreeSpaceTable = 0x38;
constexpr std::size_t kFreeSpaceEntrySize = 6;
constexpr std::uint8_t kFreeChunksKind = 2;
constexpr std::size_t kSingleBlobHeader = 9;
constexpr std::uint32_t kMaxFileOffset = 0xFFFFFF00;

// The constant part of every .MB header block as the engine writes it.
constexpr std::uint8_t kHeaderStart[] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00,
                                         0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08};
constexpr std::size_t kHeaderConstant2 = 0x29;

}  // namespace

void BlobFileWriter::create(platform::Storage& storage, const std::filesystem::path& file) {
  std::vector<std::uint8_t> header(kMbBlockSize, 0);
  std::copy(std::begin(kHeaderStart), std::end(kHeaderStart), header.begin());
  codec::putU16(&header[kHeaderConstant2], 0x02A1);
  auto out = storage.openWrite(file, platform::OpenMode::CreateOrTruncate);
  out->writeAt(0, header);
}

BlobFileWriter::BlobFileWriter(platform::Storage& storage, const std::filesystem::path& file)
    : storage_(storage), path_(file), file_(storage.openWrite(file, platform::OpenMode::Existing)), header_(kMbBlockSize) {
  std::uint64_t size = file_->size();
  if (size < kMbBlockSize || file_->readAt(0, header_) != kMbBlockSize || header_[0] != 0)
    throw CorruptFileError(path_, "not a blob file (no header block)");
  // The end is where the file will stop once padded, so appended blocks start on a 4096-byte
  // boundary even if the file is short now.
  end_ = wholeBlobFileSize(*file_, size);
  lastBlockShort_ = end_ != size;
  modNumber_ = std::max<std::uint16_t>(codec::getU16(&header_[3]), 1);
}

// The header in memory and the end offset stay valid across the swap: padding copies the old bytes
// unchanged and fills up to the size already computed on opening.
void BlobFileWriter::padShortLastBlock() {
  if (!lastBlockShort_) return;
  // The padding replaces the file: this writer's handle would keep the old one.
  file_.reset();
  padLastBlobBlock(storage_, path_);
  file_ = storage_.openWrite(path_, platform::OpenMode::Existing);
  lastBlockShort_ = false;
}

codec::BlobDescriptor BlobFileWriter::store(std::string_view value) {
  padShortLastBlock();
  const auto length = static_cast<std::uint32_t>(value.size());
  if (length > kSuballocationLimit) {
    // Rounds header and value up to whole blocks: 4087 bytes fit in one unit, 4088 need two. The
    // count must fit the header's 16-bit field.
    const std::uint64_t units = (length + kSingleBlobHeader + kMbBlockSize - 1) / kMbBlockSize;
    if (units > 0xFFFF || end_ + units * kMbBlockSize > kMaxFileOffset)
      throw TableFullError(path_);
    std::vector<std::uint8_t> block(units * kMbBlockSize, 0);
    block[0] = 2;
    codec::putU16(&block[1], static_cast<std::uint16_t>(units));
    codec::putU32(&block[3], length);
    codec::putU16(&block[7], modNumber_);
    std::memcpy(&block[kSingleBlobHeader], value.data(), length);
    const std::uint64_t offset = end_;
    file_->writeAt(offset, block);
    // Moved on only after the write, so a write that throws leaves the place free for the next
    // store. The open suballocated block is not touched and goes on taking small values.
    end_ += block.size();
    return {static_cast<std::uint32_t>(offset) | 0xFFu, length, modNumber_};
  }
  const int chunks = static_cast<int>((length + kChunkSize - 1) / kChunkSize);
  // A block is full when its entries or its chunks run out. A 2048-byte value takes 128 chunks, so
  // a second one would need 21 + 128 + 128 = 277 of 256 and starts a new block.
  if (block_.empty() || nextEntry_ < 0 || nextChunk_ + chunks > kChunksPerBlock) startSuballocatedBlock();
  const int entry = nextEntry_--;
  std::uint8_t* e = &block_[kEntryArrayOffset + 5 * entry];
  e[0] = static_cast<std::uint8_t>(nextChunk_);
  e[1] = static_cast<std::uint8_t>(chunks);
  codec::putU16(e + 2, modNumber_);
  e[4] = static_cast<std::uint8_t>(length - (chunks - 1) * kChunkSize);
  std::memcpy(&block_[static_cast<std::size_t>(nextChunk_) * kChunkSize], value.data(), length);
  nextChunk_ += chunks;
  dirty_ = true;
  // Block offsets are multiples of 4096, so the entry fits in the low byte: entry 63 of the block
  // at 0x2000 gives 0x203F.
  return {static_cast<std::uint32_t>(blockOffset_) | static_cast<std::uint32_t>(entry), length, modNumber_};
}

void BlobFileWriter::startSuballocatedBlock() {
  if (!block_.empty()) writeSuballocatedBlock();
  if (end_ + kMbBlockSize > kMaxFileOffset) throw TableFullError(path_);
  block_.assign(kMbBlockSize, 0);
  block_[0] = 3;
  codec::putU16(&block_[1], 1);
  blockOffset_ = end_;
  // Reserves the block's place before it is written, so large values stored meanwhile land behind
  // it.
  end_ += kMbBlockSize;
  nextChunk_ = kFirstDataChunk;
  nextEntry_ = kHighestEntry;
  dirty_ = true;
}

void BlobFileWriter::writeSuballocatedBlock() {
  if (!dirty_) return;
  file_->writeAt(blockOffset_, block_);
  recordFreeChunks();
  // Cleared last, so that a failed write is tried again by the next flush.
  dirty_ = false;
}

// Keeps the header's free-space entry for the open block up to date. The table is
// a hint; when it is full the block simply goes unlisted.
void BlobFileWriter::recordFreeChunks() {
  const auto key = static_cast<std::uint32_t>(blockOffset_) | kFreeChunksKind;
  const auto freeChunks = static_cast<std::uint16_t>(kChunksPerBlock - nextChunk_);
  std::size_t pos = kFreeSpaceTable;
  // The bound leaves one whole slot behind any entry written here.
  while (pos + 2 * kFreeSpaceEntrySize <= header_.size()) {
    std::uint32_t entry = codec::getU32(&header_[pos]);
    if (entry == 0 || entry == key) {
      codec::putU32(&header_[pos], key);
      codec::putU16(&header_[pos + 4], freeChunks);
      headerDirty_ = true;
      return;
    }
    pos += kFreeSpaceEntrySize;
  }
}

// The header only when it changed: a writer that stored nothing since its
// last flush must not put back an old header over another writer's.
void BlobFileWriter::flush() {
  // The block goes first because writing it updates the free-space entry in the header.
  if (!block_.empty()) writeSuballocatedBlock();
  if (!headerDirty_) return;
  file_->writeAt(0, header_);
  headerDirty_ = false;
}

}  // namespace dorven::engine
