#include "engine/TableCheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/IndexCheck.h"
#include "engine/TableReader.h"

namespace dorven::engine {

namespace {

// Each blob field of a record names bytes of its leader or of the .MB.
void checkBlobs(const TableHeader& header, const std::uint8_t* record, const std::optional<BlobFile>& blobs,
                const std::filesystem::path& dbFile) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const FieldDescriptor& field = header.fields[i];
    if (!isBlob(field.kind)) continue;
    const int leader = field.size - kBlobDescriptorSize;
    const codec::BlobDescriptor d = codec::decodeBlobDescriptor(record + field.offset + leader);
    if (d.isNull()) continue;
    if (d.offsetAndIndex != 0)
      blobs->check(d);
    else if (d.length > static_cast<std::uint32_t>(leader))
      throw CorruptFileError(dbFile, "field " + std::to_string(i + 1) + ": value of " + std::to_string(d.length) +
                                         " bytes has no place in the blob file");
  }
}

}  // namespace

void checkTableStructure(platform::Storage& storage, const std::filesystem::path& dbFile) {
  const TableReader table(storage, dbFile);
  const TableHeader& header = table.header();
  std::optional<BlobFile> blobs;
  if (table.blobPath()) blobs.emplace(storage, *table.blobPath());
  const auto file = storage.openRead(dbFile);
  const std::uint32_t present = blocksInFile(header, file->size());

  std::vector<bool> reached(present + 1, false);
  std::vector<std::uint8_t> block;
  std::uint32_t blocks = 0;
  std::uint64_t records = 0;
  for (std::uint32_t b = header.firstBlock; b != 0;) {
    // readDataBlock refuses a block beyond the file.
    if (b <= present && reached[b])
      throw CorruptFileError(dbFile, "the chain of data blocks reaches block " + std::to_string(b) + " twice");
    const DataBlockHeader h = readDataBlock(*file, dbFile, header, present, b, block);
    reached[b] = true;
    ++blocks;
    records += static_cast<std::uint32_t>(h.records);
    const ConstBlockView view(block.data(), header.recordSize);
    for (int r = 0; r < h.records; ++r) checkBlobs(header, view.recordAt(r), blobs, dbFile);
    b = h.next;
  }
  if (records != header.numRecords)
    throw CorruptFileError(dbFile, "the chain of data blocks holds " + std::to_string(records) +
                                       " records, the header counts " + std::to_string(header.numRecords));
  if (blocks != header.usedBlocks)
    throw CorruptFileError(dbFile, "the chain of data blocks has " + std::to_string(blocks) +
                                       " blocks, the header counts " + std::to_string(header.usedBlocks) + " in use");
  if (header.keyed()) checkIndexReferences(storage, dbFile);
}

}  // namespace dorven::engine
