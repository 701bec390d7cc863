#pragma once
// Writing the primary index (.PX) of a keyed table from the first keys of its
// data blocks. The whole file is rebuilt: level-1 entries (first key, data block,
// record count, 0) in chain order, packed into blocks, and upper levels over the
// blocks below until one root block remains.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/Header.h"
#include "platform/Storage.h"

namespace dorven::engine {

struct IndexEntry {
  std::vector<std::uint8_t> firstKey;  // the key fields of the block's first record, as stored
  std::uint16_t block;
  std::uint32_t records;
};

// Replaces `pxFile` with an index over `entries` (data blocks in chain order) of
// the keyed table described by `table`.
void writePrimaryIndex(platform::Storage& storage, const std::filesystem::path& pxFile, const TableHeader& table,
                       const std::vector<IndexEntry>& entries);

// Bytes of the key in a record: the sum of the key fields' sizes.
int keySize(const TableHeader& table);

}  // namespace dorven::engine
