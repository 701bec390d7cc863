#include "engine/TableWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <set>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/RecordEncoder.h"
#include "engine/Table.h"

namespace dorven::engine {

namespace {

constexpr std::uint32_t kMaxBlocks = 0xFFFF;
constexpr std::size_t kMaxFieldNameLength = 25;
constexpr std::uint8_t kFirstLevel5Version = 10;

bool needsLevel5(FieldKind kind) {
  switch (kind) {
    case FieldKind::Long: case FieldKind::Logical: case FieldKind::Time: case FieldKind::Timestamp:
    case FieldKind::AutoIncrement: case FieldKind::Bcd: case FieldKind::Bytes:
      return true;
    default:
      return false;
  }
}

void checkSpec(const TableSpec& spec) {
  auto fail = [](const std::string& what) { throw ValueError("cannot create table: " + what); };
  if (spec.fields.empty() || spec.fields.size() > 255) fail("a table has 1 to 255 fields");
  if (spec.fileVersionId < 5 || spec.fileVersionId > 12) fail("only levels 4 to 7 (version 5..12) are written");
  const std::set<int> blockSizes = {1, 2, 3, 4, 8, 16, 32};
  if (!blockSizes.count(spec.blockSizeKiB)) fail("block size of " + std::to_string(spec.blockSizeKiB) + " KiB");
  if (spec.keyFields < 0 || spec.keyFields > static_cast<int>(spec.fields.size())) fail("more key fields than fields");
  std::set<std::string> names;
  int recordSize = 0;
  for (const FieldSpec& f : spec.fields) {
    std::string lower = f.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (f.name.empty() || f.name.size() > kMaxFieldNameLength || f.name.find('\0') != std::string::npos)
      fail("field name \"" + f.name + "\" must have 1 to 25 characters");
    if (!names.insert(lower).second) fail("field name \"" + f.name + "\" appears twice");
    if (auto why = checkSizeByte(f.kind, f.sizeByte)) fail("field \"" + f.name + "\": " + *why);
    if (needsLevel5(f.kind) && spec.fileVersionId < kFirstLevel5Version)
      fail(std::string("field \"") + f.name + "\" of type " + fieldLetter(f.kind) + " needs level 5 or later");
    recordSize += storedSize(f.kind, f.sizeByte);
  }
  if (recordSize > spec.blockSizeKiB * 1024 - 6) fail("a record of " + std::to_string(recordSize) + " bytes does not fit a block");
}

std::filesystem::path blobFileFor(const std::filesystem::path& table) {
  const std::string ext = table.extension().string();
  const bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  std::filesystem::path blob = table;
  return blob.replace_extension(upper ? ".MB" : ".mb");
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace

void createTable(platform::Storage& storage, const std::filesystem::path& file, const TableSpec& spec) {
  checkSpec(spec);
  if (spec.keyFields > 0) throw NotWritableError(file, "keyed tables cannot be created yet");
  TableHeader h;
  h.fileType = TableHeader::kUnkeyedTable;
  h.blockSizeKiB = spec.blockSizeKiB;
  h.primaryKeyFields = static_cast<std::uint16_t>(spec.keyFields);
  h.sortOrder = spec.sortOrder;
  h.sortOrderName = spec.sortOrderName;
  h.fileVersionId = spec.fileVersionId;
  h.codePage = spec.codePage;
  h.lastWriteTime = now();
  h.familyStamp = static_cast<std::uint8_t>(h.lastWriteTime);
  h.tableName = file.filename().string();
  for (const FieldSpec& f : spec.fields) h.fields.push_back(FieldDescriptor{f.name, f.kind, f.sizeByte});
  layOutFields(h);
  std::vector<std::uint8_t> bytes = serialiseHeader(h);
  auto out = storage.openWrite(file, platform::OpenMode::CreateOrTruncate);
  out->writeAt(0, bytes);
  if (std::any_of(spec.fields.begin(), spec.fields.end(), [](const FieldSpec& f) { return isBlob(f.kind); }))
    BlobFileWriter::create(storage, findCompanionFile(storage, file, ".mb").value_or(blobFileFor(file)));
}

TableWriter::TableWriter(platform::Storage& storage, const std::filesystem::path& file) : path_(file) {
  if (!storage.exists(file)) throw NotFoundError(file);
  file_ = storage.openWrite(file, platform::OpenMode::Existing);
  header_ = readTableHeader(*file_, path_);
  if (header_.encryption != 0) throw PasswordProtectedError(path_);
  if (header_.writeProtected != 0) throw NotWritableError(path_, "the table is write-protected");
  if (header_.needsRepair != 0) throw NotWritableError(path_, "the table needs repair (flags set in its header)");
  if (!header_.hasExtension()) throw NotWritableError(path_, "level 3 tables are read only");
  if (header_.keyed()) throw NotWritableError(path_, "keyed tables cannot be changed yet");
  blocksPresent_ = blocksInFile(header_, file_->size());
  if (std::any_of(header_.fields.begin(), header_.fields.end(), [](const FieldDescriptor& f) { return isBlob(f.kind); })) {
    auto blobPath = findCompanionFile(storage, path_, ".mb");
    if (!blobPath) throw NotFoundError(blobFileFor(path_));
    blobs_ = std::make_unique<BlobFileWriter>(storage, *blobPath);
  }
  record_.resize(header_.recordSize);
}

TableWriter::~TableWriter() {
  try {
    flush();
  } catch (...) {
    // Nowhere to report from a destructor; close() reports the same failure.
  }
}

void TableWriter::encodeRecord(const std::vector<Value>& values, bool keepAutoIncrement) {
  if (values.size() > header_.fields.size())
    throw ValueError(path_.string() + ": " + std::to_string(values.size()) + " values for " +
                     std::to_string(header_.fields.size()) + " fields");
  auto storeBlob = [this](std::string_view v) { return blobs_->store(v); };
  std::uint32_t counter = header_.autoIncrement;
  for (std::size_t i = 0; i < header_.fields.size(); ++i) {
    const Value& v = i < values.size() ? values[i] : Value{};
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

void TableWriter::writeTail() {
  if (!tailDirty_) return;
  DataBlockHeader h{codec::getU16(&tail_[0]), codec::getU16(&tail_[2]), tailRecords_};
  writeDataBlockHeader(tail_.data(), h, header_.recordSize);
  file_->writeAt(header_.blockOffset(tailBlock_), tail_);
  tailDirty_ = false;
}

std::uint32_t TableWriter::append(const std::vector<Value>& values) {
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
    std::uint16_t block;
    if (header_.firstFreeBlock != 0) {
      block = header_.firstFreeBlock;
      std::uint8_t next[2];
      if (file_->readAt(header_.blockOffset(block), next) != 2) throw CorruptFileError(path_, "free block missing");
      header_.firstFreeBlock = codec::getU16(next);
    } else {
      block = ++header_.fileBlocks;
      blocksPresent_ = std::max<std::uint32_t>(blocksPresent_, block);
    }
    if (tailBlock_ != 0) {
      codec::putU16(&tail_[0], block);
      tailDirty_ = true;
      writeTail();
    }
    tail_.assign(header_.blockSize(), 0);
    codec::putU16(&tail_[2], header_.lastBlock);
    if (header_.firstBlock == 0) header_.firstBlock = block;
    header_.lastBlock = block;
    ++header_.usedBlocks;
    tailBlock_ = block;
    tailRecords_ = 0;
  }
  std::copy(record_.begin(), record_.end(),
            tail_.begin() + kDataBlockHeaderSize + static_cast<std::ptrdiff_t>(tailRecords_) * header_.recordSize);
  ++tailRecords_;
  tailDirty_ = true;
  headerDirty_ = true;
  return header_.numRecords++;
}

TableWriter::Location TableWriter::locate(std::uint32_t recordNumber) {
  if (recordNumber >= header_.numRecords)
    throw ValueError(path_.string() + ": record " + std::to_string(recordNumber) + " does not exist");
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

void TableWriter::update(std::uint32_t recordNumber, const std::vector<Value>& values) {
  writeTail();
  tailBlock_ = 0;
  Location at = locate(recordNumber);
  const std::uint64_t offset = header_.blockOffset(at.block) + kDataBlockHeaderSize +
                               static_cast<std::uint64_t>(at.index) * header_.recordSize;
  file_->readAt(offset, record_);
  const std::uint32_t counterBefore = header_.autoIncrement;
  try {
    encodeRecord(values, true);
  } catch (...) {
    header_.autoIncrement = counterBefore;
    throw;
  }
  file_->writeAt(offset, record_);
  headerDirty_ = true;
}

void TableWriter::remove(std::uint32_t recordNumber) {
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
  headerDirty_ = true;
  if (h.records > 0) {
    writeDataBlockHeader(block.data(), h, header_.recordSize);
    file_->writeAt(header_.blockOffset(at.block), std::span(block).first(kDataBlockHeaderSize + h.records * size));
    return;
  }
  unlinkEmptyBlock(at.block, h.previous, h.next);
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
  writeTail();
  if (blobs_) blobs_->flush();
  if (!headerDirty_) return;
  header_.lastWriteTime = now();
  file_->writeAt(0, serialiseHeader(header_));
  headerDirty_ = false;
}

}  // namespace dorven::engine
