/*
 * Works out where the last block of a .MB should end and, if the file stops before that, replaces
 * it with a copy filled up with zeros. The size calculation only reads, so a writer can use it on
 * opening without changing anything. Padding repeats it on the file as it stands, and a second
 * call finds nothing to do.
 */
#include "engine/BlobPadding.h"

#include <algorithm>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/FamilyRewrite.h"

namespace dorven::engine {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::uint8_t kHighestBlockType = 4;

std::uint64_t nextBlockBoundary(std::uint64_t size) { return (size + kMbBlockSize - 1) / kMbBlockSize * kMbBlockSize; }

}  // namespace

// A free block of several units cut short would otherwise swallow the blocks
// appended after its first unit, for a reader that walks the blocks.
std::uint64_t wholeBlobFileSize(const platform::ReadableFile& mbFile, std::uint64_t size) {
  if (size % kMbBlockSize == 0) return size;
  std::uint64_t end = nextBlockBoundary(size);
  std::uint8_t head[3];
  for (std::uint64_t at = kMbBlockSize; at < size;) {
    // An unreadable or implausible header ends the walk with the best end so far. With 8195 bytes
    // and a three-unit block at 8192, the end becomes 8192 + 3 * 4096 = 20480.
    if (mbFile.readAt(at, head) != sizeof head) break;
    const std::uint16_t units = codec::getU16(head + 1);
    if (head[0] == 0 || head[0] > kHighestBlockType || units == 0) break;
    at += std::uint64_t{units} * kMbBlockSize;
    end = std::max(end, at);
  }
  return end;
}

bool padLastBlobBlock(platform::Storage& storage, const std::filesystem::path& mbFile) {
  auto old = storage.openRead(mbFile);
  const std::uint64_t size = old->size();
  const std::uint64_t whole = wholeBlobFileSize(*old, size);
  if (whole == size) return false;

  FamilyRewrite rewrite(storage, mbFile.parent_path(), mbFile.stem().string());
  {
    auto padded = storage.openWrite(rewrite.stage(mbFile.filename().string()), platform::OpenMode::CreateOrTruncate);
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (std::uint64_t at = 0; at < size;) {
      const std::size_t read = old->readAt(at, chunk);
      if (read == 0) break;
      padded->writeAt(at, std::span<const std::uint8_t>(chunk.data(), read));
      at += read;
    }
    padded->writeAt(size, std::vector<std::uint8_t>(whole - size, 0));
  }
  // Both handles are closed before the swap, since some systems refuse to replace an open file.
  old.reset();
  rewrite.commit();
  return true;
}

}  // namespace dorven::engine
