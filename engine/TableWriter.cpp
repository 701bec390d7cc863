#include "engine/TableWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <set>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/RecordEncoder.h"
#include "engine/SecondaryIndex.h"
#include "engine/Table.h"

namespace dorven::engine {

namespace {

constexpr std::uint32_t kMaxBlocks = 0xFFFF;
constexpr std::size_t kMaxFieldNameLength = 25;
constexpr std::uint8_t kFirstLevel5Version = 10;

void checkDefinition(const TableDefinition& definition) {
  auto fail = [](const std::string& what) { throw ValueError("cannot create table: " + what); };
  if (definition.fields.empty() || definition.fields.size() > 255) fail("a table has 1 to 255 fields");
  if (definition.fileVersionId < 5 || definition.fileVersionId > 12) fail("only levels 4 to 7 (version 5..12) are written");
  const std::set<int> blockSizes = {1, 2, 3, 4, 8, 16, 32};
  if (!blockSizes.count(definition.blockSizeKiB)) fail("block size of " + std::to_string(definition.blockSizeKiB) + " KiB");
  if (definition.keyFields < 0 || definition.keyFields > static_cast<int>(definition.fields.size())) fail("more key fields than fields");
  std::set<std::string> names;
  int recordSize = 0;
  for (const FieldDefinition& f : definition.fields) {
    std::string lower = f.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (f.name.empty() || f.name.size() > kMaxFieldNameLength || f.name.find('\0') != std::string::npos)
      fail("field name \"" + f.name + "\" must have 1 to 25 characters");
    if (!names.insert(lower).second) fail("field name \"" + f.name + "\" appears twice");
    if (auto why = checkSizeByte(f.kind, f.sizeByte)) fail("field \"" + f.name + "\": " + *why);
    if (needsLevel5(f.kind) && definition.fileVersionId < kFirstLevel5Version)
      fail(std::string("field \"") + f.name + "\" of type " + fieldLetter(f.kind) + " needs level 5 or later");
    recordSize += storedSize(f.kind, f.sizeByte);
  }
  for (int i = 0; i < definition.keyFields; ++i)
    if (isBlob(definition.fields[i].kind)) fail("blob field \"" + definition.fields[i].name + "\" cannot be part of the key");
  if (recordSize > definition.blockSizeKiB * 1024 - 6) fail("a record of " + std::to_string(recordSize) + " bytes does not fit a block");
}

// A new companion file takes the case of the table's extension.
std::filesystem::path companionFor(const std::filesystem::path& table, const std::string& lowerExtension) {
  const std::string ext = table.extension().string();
  const bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  std::string wanted = lowerExtension;
  if (upper) std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::toupper(c); });
  std::filesystem::path companion = table;
  return companion.replace_extension(wanted);
}

std::filesystem::path existingOrNewCompanion(platform::Storage& storage, const std::filesystem::path& table,
                                             const std::string& lowerExtension) {
  return findCompanionFile(storage, table, lowerExtension).value_or(companionFor(table, lowerExtension));
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The writers holding changes not yet in their files, with the key of the file.
struct PendingWriters {
  std::mutex mutex;
  std::vector<std::pair<std::string, TableWriter*>> writers;
};

PendingWriters& pendingWriters() {
  static PendingWriters pending;
  return pending;
}

std::string pendingKey(const std::filesystem::path& file) {
  std::string key = file.lexically_normal().string();
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

void addPending(const std::filesystem::path& file, TableWriter* writer) {
  PendingWriters& pending = pendingWriters();
  std::lock_guard lock(pending.mutex);
  pending.writers.emplace_back(pendingKey(file), writer);
}

void removePending(TableWriter* writer) {
  PendingWriters& pending = pendingWriters();
  std::lock_guard lock(pending.mutex);
  std::erase_if(pending.writers, [writer](const auto& entry) { return entry.second == writer; });
}

constexpr std::uint8_t kAsciiSortOrder = 0x00;
constexpr std::uint8_t kAnsiIntlSortOrder = 0x62;

bool hasAlphaKey(const TableDefinition& definition) {
  for (int i = 0; i < definition.keyFields; ++i)
    if (definition.fields[i].kind == FieldKind::Alpha) return true;
  return false;
}

bool isAscii(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "ascii";
}

}  // namespace

void createTable(platform::Storage& storage, const std::filesystem::path& file, const TableDefinition& definition) {
  checkDefinition(definition);
  TableHeader h;
  h.fileType = definition.keyFields > 0 ? TableHeader::kKeyedTable : TableHeader::kUnkeyedTable;
  h.blockSizeKiB = definition.blockSizeKiB;
  h.primaryKeyFields = static_cast<std::uint16_t>(definition.keyFields);
  const bool byBytes = hasAlphaKey(definition);
  h.sortOrder = definition.sortOrder.value_or(byBytes ? kAsciiSortOrder : kAnsiIntlSortOrder);
  h.sortOrderName = definition.sortOrderName.value_or(byBytes ? "ascii" : "ANSIINTL");
  h.fileVersionId = definition.fileVersionId;
  h.codePage = definition.codePage;
  h.lastWriteTime = now();
  h.familyStamp = static_cast<std::uint8_t>(h.lastWriteTime);
  h.tableName = file.filename().string();
  for (const FieldDefinition& f : definition.fields) h.fields.push_back(FieldDescriptor{f.name, f.kind, f.sizeByte});
  layOutFields(h);
  std::vector<std::uint8_t> bytes = serialiseHeader(h);
  auto out = storage.openWrite(file, platform::OpenMode::CreateOrTruncate);
  out->writeAt(0, bytes);
  if (std::any_of(definition.fields.begin(), definition.fields.end(), [](const FieldDefinition& f) { return isBlob(f.kind); }))
    BlobFileWriter::create(storage, existingOrNewCompanion(storage, file, ".mb"));
  if (h.keyed()) writePrimaryIndex(storage, existingOrNewCompanion(storage, file, ".px"), h, {});
}

void requireKeysOrderedByBytes(const TableHeader& header, const std::filesystem::path& file) {
  if (header.sortOrder == kAsciiSortOrder && isAscii(header.sortOrderName)) return;
  for (int i = 0; i < header.primaryKeyFields && i < static_cast<int>(header.fields.size()); ++i)
    if (header.fields[i].kind == FieldKind::Alpha)
      throw NotWritableError(file, "its alpha key field \"" + header.fields[i].name + "\" is ordered by the sort order \"" +
                                       header.sortOrderName + "\", which is not supported for writing keys");
}

void flushPendingWrites(const std::filesystem::path& file) {
  PendingWriters& pending = pendingWriters();
  std::vector<TableWriter*> writers;
  {
    std::lock_guard lock(pending.mutex);
    if (pending.writers.empty()) return;
    const std::string key = pendingKey(file);
    for (const auto& [name, writer] : pending.writers)
      if (name == key) writers.push_back(writer);
  }
  // Outside the lock: a flush takes its writer off the list.
  for (TableWriter* writer : writers) writer->flush();
}

TableWriter::TableWriter(platform::Storage& storage, const std::filesystem::path& file)
    : storage_(storage), path_(file) {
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
    if (!blobPath) throw NotFoundError(companionFor(path_, ".mb"));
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
      const auto* key = &block[kDataBlockHeaderSize];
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
  int low = 0, high = records;
  while (low < high) {
    int mid = (low + high) / 2;
    int c = std::memcmp(&block[kDataBlockHeaderSize + static_cast<std::size_t>(mid) * header_.recordSize], key, keySize_);
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  bool found = low < records &&
               std::memcmp(&block[kDataBlockHeaderSize + static_cast<std::size_t>(low) * header_.recordSize], key,
                           keySize_) == 0;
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
    std::copy(record_.begin(), record_.end(), block.begin() + kDataBlockHeaderSize);
    writeBlock(b, block, DataBlockHeader{0, 0, 1});
    header_.firstBlock = header_.lastBlock = b;
    index_.push_back(IndexEntry{{key, key + keySize_}, b, 1});
    return 0;
  }
  const std::size_t e = entryFor(key);
  DataBlockHeader h = holdKeyedBlock(index_[e].block);
  std::vector<std::uint8_t>& block = keyedBlock_;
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
  auto recordAt = [&](std::vector<std::uint8_t>& b, int i) {
    return b.begin() + kDataBlockHeaderSize + static_cast<std::ptrdiff_t>(i * size);
  };
  auto insertInto = [&](std::vector<std::uint8_t>& b, DataBlockHeader& bh, int at) {
    std::copy_backward(recordAt(b, at), recordAt(b, bh.records), recordAt(b, bh.records + 1));
    std::copy(record_.begin(), record_.end(), recordAt(b, at));
    ++bh.records;
  };
  if (h.records < capacity) {
    insertInto(block, h, pos);
    keyedBlockHeader_ = h;
    keyedBlockDirty_ = true;
    index_[e].records = static_cast<std::uint32_t>(h.records);
    index_[e].firstKey.assign(recordAt(block, 0), recordAt(block, 0) + keySize_);
    return number;
  }
  const std::uint16_t oldNumber = index_[e].block;
  const std::uint16_t newNumber = allocateBlock();
  std::vector<std::uint8_t> upper(header_.blockSize(), 0);
  DataBlockHeader uh{h.next, oldNumber, 0};
  const bool appendAtEnd = e + 1 == index_.size() && pos == h.records;
  const int keep = appendAtEnd ? h.records : h.records / 2;
  std::copy(recordAt(block, keep), recordAt(block, h.records), recordAt(upper, 0));
  uh.records = h.records - keep;
  h.records = keep;
  if (pos <= keep && !appendAtEnd)
    insertInto(block, h, pos);
  else
    insertInto(upper, uh, pos - keep);
  h.next = newNumber;
  writeBlock(newNumber, upper, uh);
  writeBlock(oldNumber, block, h);
  keyedBlockHeader_ = h;
  keyedBlockDirty_ = false;
  if (uh.next != 0)
    writeU16(header_.blockOffset(uh.next) + 2, newNumber);
  else
    header_.lastBlock = newNumber;
  index_[e].records = static_cast<std::uint32_t>(h.records);
  index_[e].firstKey.assign(recordAt(block, 0), recordAt(block, 0) + keySize_);
  index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(e) + 1,
                IndexEntry{{recordAt(upper, 0), recordAt(upper, 0) + keySize_}, newNumber,
                           static_cast<std::uint32_t>(uh.records)});
  // Appends in key order go on in the new block.
  if (appendAtEnd) {
    keyedBlock_.swap(upper);
    keyedBlockNumber_ = newNumber;
    keyedBlockHeader_ = uh;
  }
  return number;
}

DataBlockHeader TableWriter::holdKeyedBlock(std::uint16_t number) {
  if (keyedBlockNumber_ == number) return keyedBlockHeader_;
  writeHeldBlocks();
  keyedBlockHeader_ = readDataBlock(*file_, path_, header_, blocksPresent_, number, keyedBlock_);
  keyedBlockNumber_ = number;
  return keyedBlockHeader_;
}

TableWriter::~TableWriter() {
  try {
    close();
  } catch (...) {
    // Nowhere to report from a destructor; close() reports the same failure.
  }
  if (pending_) removePending(this);
}

void TableWriter::markChanged() {
  headerDirty_ = true;
  changedSinceClose_ = true;
  if (pending_) return;
  addPending(path_, this);
  pending_ = true;
}

void TableWriter::encodeRecord(const std::vector<Value>& values, bool keepAutoIncrement, Missing missing) {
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
  if (keyedBlockDirty_) writeBlock(keyedBlockNumber_, keyedBlock_, keyedBlockHeader_);
  keyedBlockDirty_ = false;
  keyedBlockNumber_ = 0;
}

std::uint32_t TableWriter::append(const std::vector<Value>& values) {
  if (header_.keyed()) return appendKeyed(values);
  if (header_.lastBlock != 0 && tailBlock_ == 0) loadTail();
  const bool needsBlock = header_.lastBlock == 0 || tailRecords_ == header_.recordsPerBlock();
  if (needsBlock && header_.firstFreeBlock == 0 && header_.fileBlocks >= kMaxBlocks) throw TableFullError(path_);
  if (header_.numRecords == 0xFFFFFFFF) throw TableFullError(path_);

  std::fill(record_.begin(), record_.end(), 0);
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, false);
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
  std::copy(record_.begin(), record_.end(),
            tail_.begin() + kDataBlockHeaderSize + static_cast<std::ptrdiff_t>(tailRecords_) * header_.recordSize);
  ++tailRecords_;
  tailDirty_ = true;
  markChanged();
  return header_.numRecords++;
}

std::uint32_t TableWriter::appendKeyed(const std::vector<Value>& values) {
  requireKeysOrderedByBytes(header_, path_);
  if (header_.numRecords == 0xFFFFFFFF) throw TableFullError(path_);
  std::fill(record_.begin(), record_.end(), 0);
  const std::uint32_t counterBefore = header_.autoIncrement;
  std::uint32_t number;
  try {
    encodeRecord(values, false);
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
  auto at = tail_.begin() + kDataBlockHeaderSize +
            static_cast<std::ptrdiff_t>(recordNumber - firstInTail) * header_.recordSize;
  std::copy(at, at + header_.recordSize, record_.begin());
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, true, missing);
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
  const std::uint64_t offset = header_.blockOffset(at.block) + kDataBlockHeaderSize +
                               static_cast<std::uint64_t>(at.index) * header_.recordSize;
  file_->readAt(offset, record_);
  const std::vector<std::uint8_t> oldKey(record_.begin(), record_.begin() + keySize_);
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, true, missing);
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
  const std::size_t size = header_.recordSize;
  auto recordAt = [&](int i) { return block.begin() + kDataBlockHeaderSize + static_cast<std::ptrdiff_t>(i * size); };
  std::copy(recordAt(at.index + 1), recordAt(h.records), recordAt(at.index));
  --h.records;
  --header_.numRecords;
  markChanged();
  if (header_.keyed()) {
    auto entry = std::find_if(index_.begin(), index_.end(), [&](const IndexEntry& e) { return e.block == at.block; });
    if (h.records == 0) {
      index_.erase(entry);
    } else {
      entry->records = static_cast<std::uint32_t>(h.records);
      entry->firstKey.assign(recordAt(0), recordAt(0) + keySize_);
    }
  }
  if (h.records > 0) {
    writeDataBlockHeader(block.data(), h, header_.recordSize);
    file_->writeAt(header_.blockOffset(at.block), std::span(block).first(kDataBlockHeaderSize + h.records * size));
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
  const std::size_t size = header_.recordSize;
  std::vector<std::uint8_t> block;
  auto recordAt = [&](int i) { return block.begin() + kDataBlockHeaderSize + static_cast<std::ptrdiff_t>(i * size); };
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
      int kept = 0;
      for (int i = 0; i < h.records; ++i) {
        if (doomed != ascendingRecordNumbers.end() && *doomed == firstInBlock + static_cast<std::uint32_t>(i)) {
          ++doomed;
          continue;
        }
        if (kept != i) std::copy(recordAt(i), recordAt(i + 1), recordAt(kept));
        ++kept;
      }
      header_.numRecords -= static_cast<std::uint32_t>(h.records - kept);
      h.records = kept;
      if (header_.keyed()) {
        entry->records = static_cast<std::uint32_t>(kept);
        if (kept > 0) entry->firstKey.assign(recordAt(0), recordAt(0) + keySize_);
      }
      if (kept > 0) {
        writeDataBlockHeader(block.data(), h, header_.recordSize);
        file_->writeAt(header_.blockOffset(b), std::span(block).first(kDataBlockHeaderSize + kept * size));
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
    removePending(this);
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
