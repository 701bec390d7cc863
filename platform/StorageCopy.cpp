/*
 * Copies in blocks of up to 64 KiB until a read returns 0; 100000 bytes take reads of 65536, 34464
 * and 0.
 */
#include "platform/StorageCopy.h"

#include <array>
#include <cstdint>

namespace dorven::platform {

void copyFileThrough(Storage& storage, const std::filesystem::path& source, const std::filesystem::path& target) {
  const std::unique_ptr<ReadableFile> from = storage.openRead(source);
  // Opened after the source, so an unreadable source creates no target, and outside the try, so
  // the cleanup cannot delete a target that already existed.
  const std::unique_ptr<WritableFile> to = storage.openWrite(target, OpenMode::CreateNew);
  try {
    std::array<std::uint8_t, 1 << 16> buffer;
    for (std::uint64_t offset = 0;;) {
      const std::size_t got = from->readAt(offset, buffer);
      if (got == 0) break;
      to->writeAt(offset, std::span<const std::uint8_t>(buffer.data(), got));
      offset += got;
    }
  } catch (const IoError&) {
    storage.remove(target);
    throw;
  }
}

}  // namespace dorven::platform
