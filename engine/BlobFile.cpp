#include "engine/BlobFile.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/AsciiCase.h"
#include "engine/Errors.h"

namespace dorven::engine {

namespace {

constexpr std::uint8_t kSingleBlobType = 2;
constexpr std::uint8_t kSuballocatedType = 3;
constexpr std::uint8_t kSingleBlobIndex = 0xFF;
constexpr std::uint32_t kSingleBlobDataOffset = 9;
constexpr std::uint32_t kEntryArrayOffset = 0x0C;
constexpr std::uint32_t kEntriesPerBlock = 64;
constexpr std::uint32_t kChunkSize = 16;

}  // namespace

BlobFile::BlobFile(platform::Storage& storage, const std::filesystem::path& file)
    : path_(file), file_(storage.openRead(file)), size_(file_->size()) {
  std::uint8_t first = 0xFF;
  if (size_ < kMbBlockSize || file_->readAt(0, {&first, 1}) != 1 || first != 0)
    throw CorruptFileError(path_, "not a blob file (no header block)");
}

std::string BlobFile::read(const codec::BlobDescriptor& d) const {
  const std::uint64_t base = d.offsetAndIndex & 0xFFFFFF00u;
  const std::uint32_t index = d.offsetAndIndex & 0xFFu;
  auto fail = [&](const std::string& what) -> CorruptFileError {
    return CorruptFileError(path_, "blob at offset " + std::to_string(base) + ": " + what);
  };
  if (base == 0 || base + kMbBlockSize > size_) throw fail("outside the file");
  if (base != heldBlockOffset_) {
    heldBlockOffset_ = 0;
    heldBlock_.resize(kMbBlockSize);
    if (file_->readAt(base, heldBlock_) != kMbBlockSize) throw fail("block truncated");
    heldBlockOffset_ = base;
  }
  const std::uint8_t* head = heldBlock_.data();
  std::uint64_t dataOffset = 0;
  if (head[0] == kSingleBlobType) {
    if (index != kSingleBlobIndex) throw fail("single-blob block addressed with entry " + std::to_string(index));
    std::uint32_t storedLength = codec::getU32(head + 3);
    if (storedLength != d.length)
      throw fail("length " + std::to_string(storedLength) + " differs from the record's " + std::to_string(d.length));
    if (codec::getU16(head + 7) != d.modNumber) throw fail("blob has been modified (modification number differs)");
    dataOffset = base + kSingleBlobDataOffset;
  } else if (head[0] == kSuballocatedType) {
    if (index >= kEntriesPerBlock) throw fail("entry index " + std::to_string(index) + " out of range");
    const std::uint8_t* entry = head + kEntryArrayOffset + 5 * index;
    std::uint32_t chunk = entry[0], chunks = entry[1], tail = entry[4];
    if (chunk == 0 || chunks == 0) throw fail("entry " + std::to_string(index) + " is unused");
    std::uint32_t length = (chunks - 1) * kChunkSize + tail;
    if (length != d.length || tail == 0 || tail > kChunkSize)
      throw fail("entry length " + std::to_string(length) + " differs from the record's " + std::to_string(d.length));
    if (codec::getU16(entry + 2) != d.modNumber) throw fail("blob has been modified (modification number differs)");
    if (chunk * kChunkSize + length > kMbBlockSize) throw fail("entry runs past its block");
    dataOffset = base + chunk * kChunkSize;
  } else {
    throw fail("block type " + std::to_string(head[0]) + " holds no blob");
  }
  if (dataOffset + d.length > size_) throw fail("value runs past the end of the file");
  if (head[0] == kSuballocatedType)
    return std::string(reinterpret_cast<const char*>(head) + (dataOffset - base), d.length);
  std::string value(d.length, '\0');
  file_->readAt(dataOffset, {reinterpret_cast<std::uint8_t*>(value.data()), value.size()});
  return value;
}

std::optional<std::filesystem::path> findCompanionFile(platform::Storage& storage, const std::filesystem::path& table,
                                                       const std::string& extension) {
  const std::filesystem::path folder = table.parent_path();
  const std::string stem = table.stem().string();
  for (const std::string& s : {stem, lowerAscii(stem), upperAscii(stem)}) {
    for (const std::string& ext : {lowerAscii(extension), upperAscii(extension), extension}) {
      std::filesystem::path candidate = folder / (s + ext);
      if (storage.exists(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace dorven::engine
