/*
 * Turns the descriptor a record holds into the bytes of its value. Both read and check go through
 * locate, which loads the 4096-byte block the descriptor names, compares the block header with the
 * descriptor and works out where the value starts. The loaded block stays in mutable members for
 * the next call, so even const calls change the object, and threads sharing one need a lock.
 * Finding the .MB or another companion beside a table is a separate step that reads no file
 * contents.
 */
#include "engine/BlobFile.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/CompanionName.h"
#include "engine/Errors.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

constexpr std::uint8_t kSingleBlobType = 2;
constexpr std::uint8_t kSuballocatedType = 3;
constexpr std::uint8_t kSingleBlobIndex = 0xFF;
// Type, unit count, length and modification number take bytes 0, 1, 3 and 7, so the data of a
// single blob begins at byte 9.
constexpr std::uint32_t kSingleBlobDataOffset = 9;
constexpr std::uint32_t kEntryArrayOffset = 0x0C;
constexpr std::uint32_t kEntriesPerBlock = 64;
constexpr std::uint32_t kEntrySize = 5;
constexpr std::uint32_t kChunkSize = 16;

}  // namespace

BlobFile::BlobFile(platform::Storage& storage, const std::filesystem::path& file)
    : path_(file), file_(storage.openRead(file)), size_(file_->size()) {
  std::uint8_t first = 0xFF;
  if (size_ < kMbBlockSize || file_->readAt(0, {&first, 1}) != 1 || first != 0)
    throw CorruptFileError(path_, "not a blob file (no header block)");
}

BlobFile::Place BlobFile::locate(const codec::BlobDescriptor& d) const {
  // The low byte selects an entry and the rest is the block's offset: 0x2005 means entry 5 of the
  // block at 0x2000, and 0x20FF the single blob there.
  const std::uint64_t base = d.offsetAndIndex & 0xFFFFFF00u;
  const std::uint32_t index = d.offsetAndIndex & 0xFFu;
  auto fail = [&](const std::string& what) -> CorruptFileError {
    return CorruptFileError(path_, "blob at offset " + std::to_string(base) + ": " + what);
  };
  if (base == 0 || base >= size_) throw fail("outside the file");
  // Other writers leave the last block short of its padding: only the bytes
  // the block header and the value occupy must be there.
  const std::size_t inFile = static_cast<std::size_t>(std::min<std::uint64_t>(kMbBlockSize, size_ - base));
  if (base != heldBlockOffset_) {
    // Offset 0 is the header block and never holds a value, so it can stand for "nothing held". It
    // is set before the buffer is overwritten, so that a failed read cannot leave the old offset
    // on new contents.
    heldBlockOffset_ = 0;
    heldBlock_.assign(kMbBlockSize, 0);
    if (file_->readAt(base, {heldBlock_.data(), inFile}) != inFile) throw fail("block truncated");
    heldBlockOffset_ = base;
  }
  const std::uint8_t* head = heldBlock_.data();
  Place place{0, head[0] == kSuballocatedType};
  if (head[0] == kSingleBlobType) {
    if (inFile < kSingleBlobDataOffset) throw fail("block header runs past the end of the file");
    if (index != kSingleBlobIndex) throw fail("single-blob block addressed with entry " + std::to_string(index));
    std::uint32_t storedLength = codec::getU32(head + 3);
    if (storedLength != d.length)
      throw fail("length " + std::to_string(storedLength) + " differs from the record's " + std::to_string(d.length));
    if (codec::getU16(head + 7) != d.modNumber) throw fail("blob has been modified (modification number differs)");
    place.offset = base + kSingleBlobDataOffset;
  } else if (head[0] == kSuballocatedType) {
    if (index >= kEntriesPerBlock) throw fail("entry index " + std::to_string(index) + " out of range");
    // Entry 0 needs 17 bytes of the block in the file, entry 63 needs 332.
    if (inFile < kEntryArrayOffset + kEntrySize * (index + 1)) throw fail("block header runs past the end of the file");
    const std::uint8_t* entry = head + kEntryArrayOffset + kEntrySize * index;
    std::uint32_t chunk = entry[0], chunks = entry[1], tail = entry[4];
    if (chunk == 0 || chunks == 0) throw fail("entry " + std::to_string(index) + " is unused");
    // Every chunk but the last is full, and the tail counts the bytes in the last, 1 to 16. Three
    // chunks with a tail of 5 make 2 * 16 + 5 = 37 bytes, and 32 bytes are two chunks with a tail
    // of 16.
    std::uint32_t length = (chunks - 1) * kChunkSize + tail;
    if (length != d.length || tail == 0 || tail > kChunkSize)
      throw fail("entry length " + std::to_string(length) + " differs from the record's " + std::to_string(d.length));
    if (codec::getU16(entry + 2) != d.modNumber) throw fail("blob has been modified (modification number differs)");
    if (chunk * kChunkSize + length > kMbBlockSize) throw fail("entry runs past its block");
    place.offset = base + chunk * kChunkSize;
  } else {
    throw fail("block type " + std::to_string(head[0]) + " holds no blob");
  }
  // In a short last block the header may be present while the value is cut off. The held block is
  // filled up with zeros there, so without this test read would return zeros as data.
  if (place.offset + d.length > size_) throw fail("value runs past the end of the file");
  return place;
}

void BlobFile::check(const codec::BlobDescriptor& descriptor) const { locate(descriptor); }

std::string BlobFile::read(const codec::BlobDescriptor& d) const {
  const Place place = locate(d);
  // Only suballocated values are taken from memory. A single blob can run on through several
  // blocks, of which just the first is held, so it is read from the file.
  if (place.inHeldBlock)
    return std::string(reinterpret_cast<const char*>(heldBlock_.data()) + (place.offset - heldBlockOffset_), d.length);
  std::string value(d.length, '\0');
  file_->readAt(place.offset, {reinterpret_cast<std::uint8_t*>(value.data()), value.size()});
  return value;
}

std::optional<std::filesystem::path> findCompanionFile(platform::Storage& storage, const std::filesystem::path& table,
                                                       const std::string& extension) {
  // The spelling the engine gives a companion comes first: a host that
  // matches names without regard to case finds any spelling, and the one
  // named should be the one on disk.
  if (const std::filesystem::path usual = newCompanionName(table, platform::lowerAscii(extension));
      storage.exists(usual))
    return usual;
  const std::filesystem::path folder = table.parent_path();
  const std::string stem = table.stem().string();
  // The table's own stem is tried in all extension spellings before the lower and upper case
  // stems, so a companion spelled like its table wins where several exist.
  for (const std::string& s : {stem, platform::lowerAscii(stem), platform::upperAscii(stem)}) {
    for (const std::string& ext : {platform::lowerAscii(extension), platform::upperAscii(extension), extension}) {
      std::filesystem::path candidate = folder / (s + ext);
      if (storage.exists(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace dorven::engine
