#pragma once
// Reading values out of a table's .MB file: single-blob blocks (type 2) and
// suballocated blocks (type 3). Every pointer and length is checked against the
// file; a mismatch is a CorruptFileError naming the .MB. A value is read when
// every byte its block header and its data occupy is in the file, whether or
// not the last block is padded to its full 4096 bytes. Reads see the file as
// it was when the block was read: a reader is reopened after the file changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Codec.h"
#include "platform/Storage.h"

namespace dorven::engine {

inline constexpr std::uint32_t kMbBlockSize = 4096;

class BlobFile {
 public:
  BlobFile(platform::Storage& storage, const std::filesystem::path& file);

  const std::filesystem::path& path() const { return path_; }

  // The stored value the descriptor points at (for graphics, with the 8-byte prefix).
  std::string read(const codec::BlobDescriptor& descriptor) const;
  // Checks what read checks without reading the value itself.
  void check(const codec::BlobDescriptor& descriptor) const;

 private:
  // Where a value starts in the file, and whether the held block holds it whole.
  struct Place {
    std::uint64_t offset;
    bool inHeldBlock;
  };
  Place locate(const codec::BlobDescriptor& descriptor) const;

  std::filesystem::path path_;
  std::unique_ptr<platform::ReadableFile> file_;
  std::uint64_t size_;
  // The block last read: the small values of neighbouring records share one.
  mutable std::vector<std::uint8_t> heldBlock_;
  mutable std::uint64_t heldBlockOffset_ = 0;
};

// The companion file with extension `extension` (".mb", ".px") beside a table,
// the name matched without regard to case; nothing when there is none.
std::optional<std::filesystem::path> findCompanionFile(platform::Storage& storage, const std::filesystem::path& table,
                                                       const std::string& extension);

}  // namespace dorven::engine
