#pragma once
// Appending values to a table's .MB file: values above 2048 bytes get their own
// single-blob block, smaller ones share suballocated blocks. A session fills its
// own suballocated block in memory and writes it (and the header's free-space
// table) on flush. Space of replaced or deleted values is not reclaimed; packing
// the table does that. A .MB whose last block another writer left short is
// padded to whole blocks (BlobPadding.h) before the first value is stored.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Codec.h"
#include "platform/Storage.h"

namespace dorven::engine {

class BlobFileWriter {
 public:
  // Opens an existing .MB for appending; throws CorruptFileError if it has no valid header.
  // Nothing is written before the first store.
  BlobFileWriter(platform::Storage& storage, const std::filesystem::path& file);

  // Writes an empty .MB (its header block only), replacing any file of that name.
  static void create(platform::Storage& storage, const std::filesystem::path& file);

  // Stores a value (non-empty) and returns the descriptor that points at it.
  codec::BlobDescriptor store(std::string_view value);

  // Writes the open suballocated block and the header.
  void flush();

 private:
  // Pads a short last block before anything is appended behind it.
  void padShortLastBlock();
  void startSuballocatedBlock();
  void writeSuballocatedBlock();
  void recordFreeChunks();

  platform::Storage& storage_;
  std::filesystem::path path_;
  std::unique_ptr<platform::WritableFile> file_;
  std::vector<std::uint8_t> header_;
  std::uint64_t end_;                    // file length once whole, a multiple of 4096
  bool lastBlockShort_ = false;
  std::uint16_t modNumber_;
  std::vector<std::uint8_t> block_;      // the suballocated block being filled, empty if none
  std::uint64_t blockOffset_ = 0;
  int nextChunk_ = 0;
  int nextEntry_ = 0;
  bool dirty_ = false;
  bool headerDirty_ = false;
};

}  // namespace dorven::engine
