#include "engine/Table.h"

#include <algorithm>
#include <cctype>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/TableWriter.h"

namespace dorven::engine {

namespace {
constexpr std::size_t kGraphicPrefixSize = 8;
}  // namespace

TableHeader readTableHeader(const platform::ReadableFile& file, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(kHeaderProbeSize);
  bytes.resize(file.readAt(0, bytes));
  if (bytes.size() == kHeaderProbeSize) {
    std::size_t headerSize = codec::getU16(&bytes[2]);
    if (headerSize > kHeaderProbeSize) {
      bytes.resize(headerSize);
      bytes.resize(file.readAt(0, bytes));
    }
  }
  return parseHeader(bytes, path);
}

Table::Table(platform::Storage& storage, const std::filesystem::path& file) : path_(file) {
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

std::optional<int> Table::fieldIndex(std::string_view name) const {
  auto equalNoCase = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
             return std::tolower(x) == std::tolower(y);
           });
  };
  for (std::size_t i = 0; i < header_.fields.size(); ++i)
    if (equalNoCase(header_.fields[i].name, name)) return static_cast<int>(i);
  return std::nullopt;
}

Value decodeInRecordValue(const FieldDescriptor& field, const std::uint8_t* p) {
  // Takes the decoded value by value and moves it in: a text is not copied twice.
  auto wrap = [](auto optional) -> Value {
    if (!optional) return std::monostate{};
    using T = std::decay_t<decltype(*optional)>;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
      return static_cast<std::int64_t>(*optional);
    else
      return std::move(*optional);
  };
  switch (field.kind) {
    case FieldKind::Alpha: return wrap(codec::decodeAlpha(p, field.size));
    case FieldKind::Bytes: return wrap(codec::decodeBytes(p, field.size));
    case FieldKind::Short: return wrap(codec::decodeShort(p));
    case FieldKind::Long: case FieldKind::AutoIncrement: case FieldKind::Date: case FieldKind::Time:
      return wrap(codec::decodeLong(p));
    case FieldKind::Number: case FieldKind::Money: case FieldKind::Timestamp: return wrap(codec::decodeDouble(p));
    case FieldKind::Logical: return wrap(codec::decodeLogical(p));
    case FieldKind::Bcd: return wrap(codec::decodeBcd(p, field.sizeByte));
    case FieldKind::Memo: case FieldKind::BinaryBlob: case FieldKind::FormattedMemo: case FieldKind::Ole:
    case FieldKind::Graphic:
      break;
  }
  return std::monostate{};
}

Value Table::value(std::span<const std::uint8_t> record, int field) const {
  const FieldDescriptor& f = header_.fields.at(field);
  const std::uint8_t* p = record.data() + f.offset;
  if (!isBlob(f.kind)) return decodeInRecordValue(f, p);
  const int leader = f.size - kBlobDescriptorSize;
  codec::BlobDescriptor d = codec::decodeBlobDescriptor(p + leader);
  if (d.isNull()) return std::monostate{};
  if (d.offsetAndIndex == 0) {
    if (d.length > static_cast<std::uint32_t>(leader))
      throw CorruptFileError(path_, "field " + std::to_string(field + 1) + ": value of " + std::to_string(d.length) +
                                        " bytes has no place in the blob file");
    return std::string(reinterpret_cast<const char*>(p), d.length);
  }
  std::string stored = blobs_->read(d);
  if (f.kind == FieldKind::Graphic) {
    if (stored.size() < kGraphicPrefixSize) throw CorruptFileError(blobs_->path(), "graphic value shorter than its prefix");
    stored.erase(0, kGraphicPrefixSize);
  }
  return stored;
}

RecordCursor::RecordCursor(const Table& table) : table_(table), nextBlock_(table.header_.firstBlock) {}

bool RecordCursor::loadNextBlock() {
  while (nextBlock_ != 0) {
    if (++blocksVisited_ > table_.blocksPresent_)
      throw CorruptFileError(table_.path_, "the chain of data blocks loops (at block " + std::to_string(nextBlock_) + ")");
    DataBlockHeader h = readDataBlock(*table_.file_, table_.path_, table_.header_, table_.blocksPresent_, nextBlock_, block_);
    currentBlock_ = static_cast<std::uint16_t>(nextBlock_);
    nextBlock_ = h.next;
    if (h.records > 0) {
      recordsInBlock_ = h.records;
      indexInBlock_ = 0;
      return true;
    }
  }
  return false;
}

bool RecordCursor::next() {
  if (started_) ++recordNumber_;
  started_ = true;
  if (indexInBlock_ >= 0 && indexInBlock_ + 1 < recordsInBlock_) {
    ++indexInBlock_;
    return true;
  }
  if (loadNextBlock()) return true;
  indexInBlock_ = -1;
  recordsInBlock_ = 0;
  return false;
}

void RecordCursor::moveTo(std::uint16_t block, int index, std::uint32_t recordNumber) {
  if (block != currentBlock_ || recordsInBlock_ == 0) {
    DataBlockHeader h = readDataBlock(*table_.file_, table_.path_, table_.header_, table_.blocksPresent_, block, block_);
    currentBlock_ = block;
    nextBlock_ = h.next;
    recordsInBlock_ = h.records;
    blocksVisited_ = 1;
  }
  if (index < 0 || index >= recordsInBlock_)
    throw CorruptFileError(table_.path_, "block " + std::to_string(block) + " holds no record " + std::to_string(index + 1));
  indexInBlock_ = index;
  recordNumber_ = recordNumber;
  started_ = true;
}

std::span<const std::uint8_t> RecordCursor::record() const {
  const std::size_t size = table_.header_.recordSize;
  return {block_.data() + kDataBlockHeaderSize + indexInBlock_ * size, size};
}

}  // namespace dorven::engine
