#include "engine/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/CompanionName.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/PendingWriters.h"
#include "engine/RecordEncoder.h"
#include "engine/SecondaryIndex.h"
#include "engine/TableHeaderReader.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

constexpr std::uint32_t kMaxBlocks = 0xFFFF;
std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

bool isAscii(const std::string& name) { return platform::lowerAscii(name) == "ascii"; }

}  // namespace

void requireKeysOrderedByBytes(const TableHeader& header, const std::filesystem::path& file) {
  if (header.sortOrder == TableHeader::kAsciiSortOrder && isAscii(header.sortOrderName)) return;
  for (int i = 0; i < header.primaryKeyFields && i < static_cast<int>(header.fields.size()); ++i)
    if (header.fields[i].kind == FieldKind::Alpha)
      throw NotWritableError(file, "its alpha key field \"" + header.fields[i].name + "\" is ordered by the sort order \"" +
                                       header.sortOrderName + "\", which is not supported for writing keys");
}

// Keyed inserts: the block they last went to, written when another is needed.
struct TableWriter::KeyedBlock {
  std::vector<std::uint8_t> bytes;
  std::uint16_t number = 0;  // 0: none held
  DataBlockHeader header;
  bool dirty = false;
};

TableWriter::TableWriter(platform::Storage& storage, const std::filesystem::path& file)
    : storage_(storage), path_(file), keyed_(std::make_unique<KeyedBlock>()) {
  flushPendingWrites(file);
  if (!storage.exists(file)) throw NotFoundError(file);
  file_ = storage.openWrite(file, platform::OpenMode::Existing);
  header_ = readTableHeader(*file_, path_);
  if (header_.encryption != 0) throw PasswordProtectedError(path_);
  if (header_.writeProtected != 0) throw NotWritableError(path_, "the table is write-protected");
  if (header_.needsRepair != 0) throw NotWritableError(path_, "the table needs repair (flags set in its header)");
  if (!header_.hasExtension()) throw NotWritableError(path_, "level 3 tables are read only");
  blocksPresent_ = blocksInFile(header_, file_->size());
  if (std::any_of(header_.fields.begin(), header_.fields.end(), [](const FieldDescriptor& f) { return isBlob(f.kind); })) {
    auto blobPath = findCompanionFile(storage, path_, ".mb");
    if (!blobPath) throw NotFoundError(newCompanionName(path_, ".mb"));
    blobs_ = std::make_unique<BlobFileWriter>(storage, *blobPath);
  }
  record_.resize(header_.recordSize);
  if (header_.keyed()) {
    keySize_ = keySize(header_);
    indexPath_ = existingOrNewCompanion(storage_, path_, ".px");
    loadIndex();
  }
}

void TableWriter::loadIndex() {
  std::vector<std::uint8_t> block;
  std::uint32_t visited = 0;
  for (std::uint16_t b = header_.firstBlock; b != 0;) {
    if (++visited > blocksPresent_) throw CorruptFileError(path_, "the chain of data blocks loops");
    DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, b, block);
    if (h.records > 0) {
      const std::uint8_t* key = ConstBlockView(block.data(), header_.recordSize).recordAt(0);
      index_.push_back(IndexEntry{{key, key + keySize_}, b, static_cast<std::uint32_t>(h.records)});
    }
    b = h.next;
  }
}

std::size_t TableWriter::entryFor(const std::uint8_t* key) const {
  std::size_t low = 0, high = index_.size();
  while (high - low > 1) {
    std::size_t mid = (low + high) / 2;
    if (std::memcmp(index_[mid].firstKey.data(), key, keySize_) <= 0)
      low = mid;
    else
      high = mid;
  }
  return low;
}

std::pair<int, bool> TableWriter::findInBlock(const std::vector<std::uint8_t>& block, int records,
                                              const std::uint8_t* key) const {
  const ConstBlockView view(block.data(), header_.recordSize);
  int low = 0, high = records;
  while (low < high) {
    int mid = (low + high) / 2;
    int c = std::memcmp(view.recordAt(mid), key, keySize_);
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  bool found = low < records && std::memcmp(view.recordAt(low), key, keySize_) == 0;
  return {low, found};
}

std::uint16_t TableWriter::allocateBlock() {
  if (header_.firstFreeBlock != 0) {
    const std::uint16_t block = header_.firstFreeBlock;
    std::uint8_t next[2];
    if (file_->readAt(header_.blockOffset(block), next) != 2) throw CorruptFileError(path_, "free block missing");
    header_.firstFreeBlock = codec::getU16(next);
    ++header_.usedBlocks;
    return block;
  }
  if (header_.fileBlocks >= kMaxBlocks) throw TableFullError(path_);
  const std::uint16_t block = ++header_.fileBlocks;
  blocksPresent_ = std::max<std::uint32_t>(blocksPresent_, block);
  ++header_.usedBlocks;
  return block;
}

void TableWriter::writeBlock(std::uint16_t number, std::vector<std::uint8_t>& block, const DataBlockHeader& h) {
  writeDataBlockHeader(block.data(), h, header_.recordSize);
  file_->writeAt(header_.blockOffset(number), block);
}

// Inserts record_ in key order. Nothing is written before the key is known to be
// new and a block for a split is available.
std::uint32_t TableWriter::insertKeyed() {
  const std::uint8_t* key = record_.data();
  const std::size_t size = header_.recordSize;
  const int capacity = header_.recordsPerBlock();
  if (index_.empty()) {
    const std::uint16_t b = allocateBlock();
    std::vector<std::uint8_t> block(header_.blockSize(), 0);
    BlockView(block.data(), size).insert(0, 0, record_);
    writeBlock(b, block, DataBlockHeader{0, 0, 1});
    header_.firstBlock = header_.lastBlock = b;
    index_.push_back(IndexEntry{{key, key + keySize_}, b, 1});
    return 0;
  }
  const std::size_t e = entryFor(key);
  DataBlockHeader h = holdKeyedBlock(index_[e].block);
  std::vector<std::uint8_t>& block = keyed_->bytes;
  auto [pos, found] = findInBlock(block, h.records, key);
  if (found) throw KeyViolationError();
  // Counted from the nearer end of the index: appends in key order stay cheap.
  std::uint32_t number = static_cast<std::uint32_t>(pos);
  if (e < index_.size() / 2) {
    for (std::size_t i = 0; i < e; ++i) number += index_[i].records;
  } else {
    number += header_.numRecords;
    for (std::size_t i = e; i < index_.size(); ++i) number -= index_[i].records;
  }
  auto insertInto = [&](const BlockView& view, DataBlockHeader& bh, int at) {
    view.insert(at, bh.records, record_);
    ++bh.records;
  };
  const BlockView lower(block.data(), size);
  if (h.records < capacity) {
    insertInto(lower, h, pos);
    keyed_->header = h;
    keyed_->dirty = true;
    index_[e].records = static_cast<std::uint32_t>(h.records);
    index_[e].firstKey.assign(lower.recordAt(0), lower.recordAt(0) + keySize_);
    return number;
  }
  const std::uint16_t oldNumber = index_[e].block;
  const std::uint16_t newNumber = allocateBlock();
  std::vector<std::uint8_t> upperBytes(header_.blockSize(), 0);
  const BlockView upper(upperBytes.data(), size);
  DataBlockHeader uh{h.next, oldNumber, 0};
  const bool appendAtEnd = e + 1 == index_.size() && pos == h.records;
  // A block of one record has no middle: the record stays below a key that
  // lands after it and moves up for one that lands before it, so the new
  // record always finds room.
  const int keep = appendAtEnd ? h.records : capacity == 1 ? pos : h.records / 2;
  lower.split(keep, h.records, upper);
  uh.records = h.records - keep;
  h.records = keep;
  if (pos <= keep && keep < capacity && !appendAtEnd)
    insertInto(lower, h, pos);
  else
    insertInto(upper, uh, pos - keep);
  h.next = newNumber;
  writeBlock(newNumber, upperBytes, uh);
  writeBlock(oldNumber, block, h);
  keyed_->header = h;
  keyed_->dirty = false;
  if (uh.next != 0)
    writeU16(header_.blockOffset(uh.next) + 2, newNumber);
  else
    header_.lastBlock = newNumber;
  index_[e].records = static_cast<std::uint32_t>(h.records);
  index_[e].firstKey.assign(lower.recordAt(0), lower.recordAt(0) + keySize_);
  index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(e) + 1,
                IndexEntry{{upper.recordAt(0), upper.recordAt(0) + keySize_}, newNumber,
                           static_cast<std::uint32_t>(uh.records)});
  // Appends in key order go on in the new block.
  if (appendAtEnd) {
    keyed_->bytes.swap(upperBytes);
    keyed_->number = newNumber;
    keyed_->header = uh;
  }
  return number;
}

DataBlockHeader TableWriter::holdKeyedBlock(std::uint16_t number) {
  if (keyed_->number == number) return keyed_->header;
  writeHeldBlocks();
  keyed_->header = readDataBlock(*file_, path_, header_, blocksPresent_, number, keyed_->bytes);
  keyed_->number = number;
  return keyed_->header;
}

TableWriter::~TableWriter() {
  try {
    close();
  } catch (...) {
    // Nowhere to report from a destructor; close() reports the same failure.
  }
  if (pending_) removePendingWriter(*this);
}

void TableWriter::markChanged() {
  headerDirty_ = true;
  changedSinceClose_ = true;
  if (pending_) return;
  addPendingWriter(path_, *this);
  pending_ = true;
}

void TableWriter::encodeNewRecord(const std::vector<Value>& values) {
  std::fill(record_.begin(), record_.end(), 0);
  encodeRecord(values, false, Missing::Null, Blanks::AlreadyZero);
}

void TableWriter::encodeRecord(const std::vector<Value>& values, bool keepAutoIncrement, Missing missing,
                               Blanks blanks) {
  if (values.size() > header_.fields.size())
    throw ValueError(path_.string() + ": " + std::to_string(values.size()) + " values for " +
                     std::to_string(header_.fields.size()) + " fields");
  const BlobStoreFunction storeBlob = [this](std::string_view v) { return blobs_->store(v); };
  static const Value kNull;
  std::uint32_t counter = header_.autoIncrement;
  const std::size_t encoded = missing == Missing::Kept ? values.size() : header_.fields.size();
  for (std::size_t i = 0; i < encoded; ++i) {
    const Value& v = i < values.size() ? values[i] : kNull;
    const FieldDescriptor& f = header_.fields[i];
    if (f.kind == FieldKind::AutoIncrement && isNull(v)) {
      if (keepAutoIncrement) continue;
      if (counter >= 0x7FFFFFFF) throw TableFullError(path_);
      encodeField(header_, static_cast<int>(i), static_cast<std::int64_t>(++counter), record_.data(), storeBlob);
      continue;
    }
    if (blanks == Blanks::AlreadyZero && isNull(v) && f.kind != FieldKind::Bcd) continue;
    encodeField(header_, static_cast<int>(i), v, record_.data(), storeBlob);
    if (f.kind == FieldKind::AutoIncrement)
      counter = std::max<std::uint32_t>(counter, static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::get<std::int64_t>(v))));
  }
  header_.autoIncrement = counter;
}

void TableWriter::loadTail() {
  DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, header_.lastBlock, tail_);
  tailBlock_ = header_.lastBlock;
  tailRecords_ = h.records;
}

void TableWriter::stampTailHeader() {
  DataBlockHeader h{codec::getU16(&tail_[0]), codec::getU16(&tail_[2]), tailRecords_};
  writeDataBlockHeader(tail_.data(), h, header_.recordSize);
}

void TableWriter::writeTail() {
  if (!tailDirty_) return;
  stampTailHeader();
  file_->writeAt(header_.blockOffset(tailBlock_), tail_);
  tailDirty_ = false;
}

namespace {
constexpr std::size_t kHeldBlocksBytes = 64 * 1024;
}  // namespace

void TableWriter::holdFullTail() {
  stampTailHeader();
  const std::size_t blockSize = tail_.size();
  if (!heldBlocks_.empty() && tailBlock_ != heldFirstBlock_ + heldBlocks_.size() / blockSize) writeHeldBlocks();
  if (heldBlocks_.empty()) heldFirstBlock_ = tailBlock_;
  heldBlocks_.insert(heldBlocks_.end(), tail_.begin(), tail_.end());
  tailDirty_ = false;
  if (heldBlocks_.size() >= kHeldBlocksBytes) writeHeldBlocks();
}

void TableWriter::writeHeldBlocks() {
  if (!heldBlocks_.empty()) {
    file_->writeAt(header_.blockOffset(heldFirstBlock_), heldBlocks_);
    heldBlocks_.clear();
  }
  if (keyed_->dirty) writeBlock(keyed_->number, keyed_->bytes, keyed_->header);
  keyed_->dirty = false;
  keyed_->number = 0;
}

std::uint32_t TableWriter::append(const std::vector<Value>& values) {
  if (header_.keyed()) return appendKeyed(values);
  if (header_.lastBlock != 0 && tailBlock_ == 0) loadTail();
  const bool needsBlock = header_.lastBlock == 0 || tailRecords_ == header_.recordsPerBlock();
  if (needsBlock && header_.firstFreeBlock == 0 && header_.fileBlocks >= kMaxBlocks) throw TableFullError(path_);
  if (header_.numRecords == 0xFFFFFFFF) throw TableFullError(path_);

  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeNewRecord(values);
  } catch (...) {
    header_.autoIncrement = counterBefore;
    throw;
  }

  if (needsBlock) {
    const std::uint16_t block = allocateBlock();
    if (tailBlock_ != 0) {
      codec::putU16(&tail_[0], block);
      holdFullTail();
    }
    tail_.assign(header_.blockSize(), 0);
    codec::putU16(&tail_[2], header_.lastBlock);
    if (header_.firstBlock == 0) header_.firstBlock = block;
    header_.lastBlock = block;
    tailBlock_ = block;
    tailRecords_ = 0;
  }
  BlockView(tail_.data(), header_.recordSize).insert(tailRecords_, tailRecords_, record_);
  ++tailRecords_;
  tailDirty_ = true;
  markChanged();
  return header_.numRecords++;
}

std::uint32_t TableWriter::appendKeyed(const std::vector<Value>& values) {
  requireKeysOrderedByBytes(header_, path_);
  if (header_.numRecords == 0xFFFFFFFF) throw TableFullError(path_);
  const std::uint32_t counterBefore = header_.autoIncrement;
  std::uint32_t number;
  try {
    encodeNewRecord(values);
    number = insertKeyed();
  } catch (...) {
    header_.autoIncrement = counterBefore;
    throw;
  }
  ++header_.numRecords;
  markChanged();
  return number;
}

TableWriter::Location TableWriter::locate(std::uint32_t recordNumber) {
  if (recordNumber >= header_.numRecords)
    throw ValueError(path_.string() + ": record " + std::to_string(recordNumber) + " does not exist");
  if (header_.keyed()) {
    // The index counts every block's records: no block needs reading.
    std::uint32_t first = 0;
    for (const IndexEntry& entry : index_) {
      if (recordNumber < first + entry.records) return {entry.block, static_cast<int>(recordNumber - first)};
      first += entry.records;
    }
    throw CorruptFileError(path_, "the chain holds fewer records than the header counts");
  }
  std::vector<std::uint8_t> block;
  std::uint32_t first = 0;
  std::uint32_t visited = 0;
  for (std::uint16_t b = header_.firstBlock; b != 0;) {
    if (++visited > blocksPresent_) throw CorruptFileError(path_, "the chain of data blocks loops");
    DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, b, block);
    if (recordNumber < first + h.records) return {b, static_cast<int>(recordNumber - first)};
    first += h.records;
    b = h.next;
  }
  throw CorruptFileError(path_, "the chain holds fewer records than the header counts");
}

// A record just appended to an unkeyed table is changed in the block held in
// memory: a walk of the chain for it would make append-then-change quadratic.
bool TableWriter::updateInTail(std::uint32_t recordNumber, const std::vector<Value>& values, Missing missing) {
  if (header_.keyed() || tailBlock_ == 0 || tailBlock_ != header_.lastBlock) return false;
  const std::uint32_t firstInTail = header_.numRecords - static_cast<std::uint32_t>(tailRecords_);
  if (recordNumber < firstInTail || recordNumber >= header_.numRecords) return false;
  std::uint8_t* at = BlockView(tail_.data(), header_.recordSize).recordAt(static_cast<int>(recordNumber - firstInTail));
  std::copy(at, at + header_.recordSize, record_.begin());
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, true, missing, Blanks::Written);
  } catch (...) {
    header_.autoIncrement = counterBefore;
    throw;
  }
  std::copy(record_.begin(), record_.end(), at);
  tailDirty_ = true;
  markChanged();
  return true;
}

void TableWriter::update(std::uint32_t recordNumber, const std::vector<Value>& values) {
  replace(recordNumber, values, Missing::Null);
}

void TableWriter::updateLeading(std::uint32_t recordNumber, const std::vector<Value>& values) {
  replace(recordNumber, values, Missing::Kept);
}

void TableWriter::replace(std::uint32_t recordNumber, const std::vector<Value>& values, Missing missing) {
  if (updateInTail(recordNumber, values, missing)) return;
  writeHeldBlocks();
  writeTail();
  tailBlock_ = 0;
  Location at = locate(recordNumber);
  const std::uint64_t offset = header_.blockOffset(at.block) + recordOffsetInBlock(at.index, header_.recordSize);
  file_->readAt(offset, record_);
  const std::vector<std::uint8_t> oldKey(record_.begin(), record_.begin() + keySize_);
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, true, missing, Blanks::Written);
    if (header_.keyed() && !std::equal(oldKey.begin(), oldKey.end(), record_.begin())) {
      requireKeysOrderedByBytes(header_, path_);
      std::vector<std::uint8_t> block;
      const std::size_t e = entryFor(record_.data());
      DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, index_[e].block, block);
      if (findInBlock(block, h.records, record_.data()).second) throw KeyViolationError();
      const std::vector<std::uint8_t> changed = record_;
      remove(recordNumber);
      record_ = changed;
      insertKeyed();
      ++header_.numRecords;
      return;
    }
  } catch (...) {
    header_.autoIncrement = counterBefore;
    throw;
  }
  file_->writeAt(offset, record_);
  markChanged();
}

void TableWriter::remove(std::uint32_t recordNumber) {
  writeHeldBlocks();
  writeTail();
  tailBlock_ = 0;
  Location at = locate(recordNumber);
  std::vector<std::uint8_t> block;
  DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, at.block, block);
  const BlockView view(block.data(), header_.recordSize);
  view.erase(at.index, h.records);
  --h.records;
  --header_.numRecords;
  markChanged();
  if (header_.keyed()) {
    auto entry = std::find_if(index_.begin(), index_.end(), [&](const IndexEntry& e) { return e.block == at.block; });
    if (h.records == 0) {
      index_.erase(entry);
    } else {
      entry->records = static_cast<std::uint32_t>(h.records);
      entry->firstKey.assign(view.recordAt(0), view.recordAt(0) + keySize_);
    }
  }
  if (h.records > 0) {
    writeDataBlockHeader(block.data(), h, header_.recordSize);
    file_->writeAt(header_.blockOffset(at.block), view.used(h.records));
    return;
  }
  unlinkEmptyBlock(at.block, h.previous, h.next);
}

void TableWriter::removeRecords(const std::vector<std::uint32_t>& ascendingRecordNumbers) {
  if (ascendingRecordNumbers.empty()) return;
  if (std::adjacent_find(ascendingRecordNumbers.begin(), ascendingRecordNumbers.end(),
                         std::greater_equal<>()) != ascendingRecordNumbers.end())
    throw ValueError(path_.string() + ": records to remove are not in ascending order");
  if (ascendingRecordNumbers.back() >= header_.numRecords)
    throw ValueError(path_.string() + ": record " + std::to_string(ascendingRecordNumbers.back()) + " does not exist");
  writeHeldBlocks();
  writeTail();
  tailBlock_ = 0;
  markChanged();
  std::vector<std::uint8_t> block;
  auto doomed = ascendingRecordNumbers.begin();
  auto entry = index_.begin();  // keyed tables: the entries follow the chain's blocks that hold records
  std::uint32_t firstInBlock = 0;
  std::uint32_t visited = 0;
  for (std::uint16_t b = header_.firstBlock; b != 0 && doomed != ascendingRecordNumbers.end();) {
    if (++visited > blocksPresent_) throw CorruptFileError(path_, "the chain of data blocks loops");
    DataBlockHeader h = readDataBlock(*file_, path_, header_, blocksPresent_, b, block);
    const std::uint16_t next = h.next;
    const std::uint32_t endOfBlock = firstInBlock + static_cast<std::uint32_t>(h.records);
    if (header_.keyed() && h.records > 0) {
      entry = std::find_if(entry, index_.end(), [b](const IndexEntry& e) { return e.block == b; });
      if (entry == index_.end()) throw CorruptFileError(path_, "a data block is missing from the index");
    }
    if (*doomed < endOfBlock) {
      const BlockView view(block.data(), header_.recordSize);
      int kept = 0;
      for (int i = 0; i < h.records; ++i) {
        if (doomed != ascendingRecordNumbers.end() && *doomed == firstInBlock + static_cast<std::uint32_t>(i)) {
          ++doomed;
          continue;
        }
        if (kept != i) view.copyRecord(i, kept);
        ++kept;
      }
      header_.numRecords -= static_cast<std::uint32_t>(h.records - kept);
      h.records = kept;
      if (header_.keyed()) {
        entry->records = static_cast<std::uint32_t>(kept);
        if (kept > 0) entry->firstKey.assign(view.recordAt(0), view.recordAt(0) + keySize_);
      }
      if (kept > 0) {
        writeDataBlockHeader(block.data(), h, header_.recordSize);
        file_->writeAt(header_.blockOffset(b), view.used(kept));
      } else {
        unlinkEmptyBlock(b, h.previous, next);
      }
    }
    firstInBlock = endOfBlock;
    b = next;
  }
  if (header_.keyed()) std::erase_if(index_, [](const IndexEntry& e) { return e.records == 0; });
  if (doomed != ascendingRecordNumbers.end())
    throw CorruptFileError(path_, "the chain holds fewer records than the header counts");
}

void TableWriter::unlinkEmptyBlock(std::uint16_t block, std::uint16_t previous, std::uint16_t next) {
  if (previous != 0)
    writeU16(header_.blockOffset(previous), next);
  else
    header_.firstBlock = next;
  if (next != 0)
    writeU16(header_.blockOffset(next) + 2, previous);
  else
    header_.lastBlock = previous;
  std::uint8_t freed[kDataBlockHeaderSize];
  writeDataBlockHeader(freed, DataBlockHeader{header_.firstFreeBlock, previous, 0}, header_.recordSize);
  file_->writeAt(header_.blockOffset(block), freed);
  header_.firstFreeBlock = block;
  --header_.usedBlocks;
}

void TableWriter::writeU16(std::uint64_t offset, std::uint16_t value) {
  std::uint8_t bytes[2];
  codec::putU16(bytes, value);
  file_->writeAt(offset, bytes);
}

void TableWriter::flush() {
  writeHeldBlocks();
  writeTail();
  if (blobs_) blobs_->flush();
  if (headerDirty_) {
    if (header_.keyed()) writePrimaryIndex(storage_, indexPath_, header_, index_);
    header_.lastWriteTime = now();
    file_->writeAt(0, serialiseHeader(header_));
    headerDirty_ = false;
  }
  if (pending_) {
    removePendingWriter(*this);
    pending_ = false;
  }
}

std::vector<std::string> TableWriter::close() {
  flush();
  if (!changedSinceClose_) return {};
  // Once per close rather than per record: a rebuild rewrites every index whole.
  std::vector<std::string> warnings = rebuildSecondaryIndexes(storage_, path_);
  changedSinceClose_ = false;
  return warnings;
}

}  // namespace dorven::engine
