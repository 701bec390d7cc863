/*
 * Turns the bytes of a table header into a TableHeader and back. parseHeader reads the fixed part,
 * checks it, and then walks the variable part with one running position, because where each item
 * starts depends on the format version, the field count and the lengths of the names before it.
 * buildNewHeader lays out the same sequence for a table that has no bytes yet. serialiseHeader
 * starts from that or from the bytes kept at parsing, and puts the current counters on top.
 */
#include "engine/Header.h"

#include <algorithm>
#include <cstring>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"

namespace dorven::engine {

namespace {

using codec::getU16;
using codec::getU32;
using codec::putU16;
using codec::putU32;

// When the word at 0x25 holds this value, the encryption code is at 0x5C instead.
constexpr std::uint32_t kLevel4EncryptionMarker = 0xFF00FF00;
// End of the fixed part. The field array starts here in files without the extension, and at
// kVariablePartLevel4 in files with it.
constexpr std::size_t kExtensionStart = 0x58;
constexpr std::size_t kVariablePartLevel4 = 0x78;
constexpr std::size_t kHeaderGranule = 2048;

std::size_t tableNameAreaSize(std::uint8_t fileVersionId) { return fileVersionId >= 12 ? 261 : 79; }

// Bounds-checked reads over the header bytes.
class HeaderBytes {
 public:
  // Keeps a reference to the path, which must outlive this object.
  HeaderBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& file) : bytes_(bytes), file_(file) {}

  // Gives a pointer to `length` readable bytes or throws; `item` only names the wanted part in the
  // message.
  const std::uint8_t* at(std::size_t offset, std::size_t length, const char* item) const {
    if (offset + length > bytes_.size())
      throw CorruptFileError(file_, std::string("header too short for ") + item + " (needs " +
                                        std::to_string(offset + length) + " bytes, has " +
                                        std::to_string(bytes_.size()) + ")");
    return bytes_.data() + offset;
  }
  std::uint8_t u8(std::size_t offset) const { return *at(offset, 1, "fixed part"); }
  std::uint16_t u16(std::size_t offset) const { return getU16(at(offset, 2, "fixed part")); }
  std::uint32_t u32(std::size_t offset) const { return getU32(at(offset, 4, "fixed part")); }

  // A NUL-terminated string starting at offset; returns it and moves offset past the NUL.
  std::string cString(std::size_t& offset, const char* item) const {
    // Makes sure that offset lies inside the header, so that the unsigned subtraction on the next
    // line cannot wrap.
    at(offset, 1, item);
    const void* nul = std::memchr(bytes_.data() + offset, 0, bytes_.size() - offset);
    if (!nul) throw CorruptFileError(file_, std::string(item) + " is not terminated inside the header");
    auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes_.data());
    std::string s(reinterpret_cast<const char*>(bytes_.data() + offset), end - offset);
    offset = end + 1;
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::filesystem::path& file_;
};

void checkFixedPart(const TableHeader& h, std::size_t available, const std::filesystem::path& file) {
  auto fail = [&](const std::string& what) { throw CorruptFileError(file, what); };
  if (h.fileType != TableHeader::kKeyedTable && h.fileType != TableHeader::kUnkeyedTable)
    fail("not a table data file (file type " + std::to_string(h.fileType) + ")");
  // The version byte decides later whether there is an extension and how long the table name area
  // is, so it has to be known before the variable part is read.
  if (h.fileVersionId < 3 || h.fileVersionId > 15)
    fail("unknown format level (version byte " + std::to_string(h.fileVersionId) + ")");
  if (h.blockSizeKiB < 1 || h.blockSizeKiB > 32)
    fail("block size of " + std::to_string(h.blockSizeKiB) + " KiB is outside 1..32");
  if (h.headerSize < kExtensionStart) fail("header size " + std::to_string(h.headerSize) + " is too small");
  // parseHeader ends by copying headerSize bytes into `original`, so that many must be there.
  if (available < h.headerSize)
    fail("header truncated (" + std::to_string(available) + " of " + std::to_string(h.headerSize) + " bytes)");
  if (h.recordSize == 0) fail("record size is 0");
  if (h.recordSize > h.blockSize() - kDataBlockHeaderSize)
    fail("record size " + std::to_string(h.recordSize) + " does not fit a block of " +
         std::to_string(h.blockSize()) + " bytes");
  // Blocks are numbered from 1, so a number equal to fileBlocks is still valid; 0 passes too, as
  // in a table without blocks.
  if (h.usedBlocks > h.fileBlocks || h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks)
    fail("block counters disagree (used " + std::to_string(h.usedBlocks) + ", in file " +
         std::to_string(h.fileBlocks) + ", first " + std::to_string(h.firstBlock) + ", last " +
         std::to_string(h.lastBlock) + ")");
}

}  // namespace

// Fields follow each other without gaps. Long, Alpha 100, Memo 11 and AutoIncrement get the
// offsets 0, 4, 104 and 115, and a record size of 119. Even 255 fields of 255 bytes make 65025,
// which still fits the 16-bit record size.
void layOutFields(TableHeader& header) {
  int offset = 0;
  for (FieldDescriptor& f : header.fields) {
    f.size = storedSize(f.kind, f.sizeByte);
    f.offset = offset;
    offset += f.size;
  }
  header.recordSize = static_cast<std::uint16_t>(offset);
}

int TableHeader::recordsPerBlock() const { return recordsFitting(blockSize(), recordSize); }

TableHeader parseHeader(std::span<const std::uint8_t> bytes, const std::filesystem::path& file) {
  HeaderBytes in(bytes, file);
  // Called for its check alone: a file shorter than the fixed part fails here, before any value is
  // read.
  in.at(0, kExtensionStart, "fixed part");
  TableHeader h;
  h.recordSize = in.u16(0x00);
  h.headerSize = in.u16(0x02);
  h.fileType = in.u8(0x04);
  h.blockSizeKiB = in.u8(0x05);
  h.numRecords = in.u32(0x06);
  h.usedBlocks = in.u16(0x0A);
  h.fileBlocks = in.u16(0x0C);
  h.firstBlock = in.u16(0x0E);
  h.lastBlock = in.u16(0x10);
  // Merged, so the model knows that a flag is set but not which. serialiseHeader does not write
  // these bytes; a parsed header keeps them through `original`.
  h.needsRepair = in.u8(0x14) | in.u8(0x2A) | in.u8(0x4F);
  std::uint16_t numFields = in.u16(0x21);
  h.primaryKeyFields = in.u16(0x23);
  h.sortOrder = in.u8(0x29);
  h.changeCount = in.u8(0x2D);
  h.familyStamp = in.u8(0x2E);
  h.writeProtected = in.u8(0x38);
  h.fileVersionId = in.u8(0x39);
  h.autoIncrement = in.u32(0x49);
  h.firstFreeBlock = in.u16(0x4D);
  checkFixedPart(h, bytes.size(), file);

  std::size_t pos = kExtensionStart;
  if (h.hasExtension()) {
    in.at(kExtensionStart, kVariablePartLevel4 - kExtensionStart, "level-4 extension");
    std::uint32_t code = in.u32(0x5C);
    // Without the marker, the word at 0x25 is itself the code.
    h.encryption = in.u32(0x25) == kLevel4EncryptionMarker ? code : in.u32(0x25);
    h.lastWriteTime = in.u32(0x60);
    h.codePage = in.u16(0x6A);
    pos = kVariablePartLevel4;
  } else {
    h.encryption = in.u32(0x25);
  }

  if (numFields == 0 || numFields > 255)
    throw CorruptFileError(file, "field count " + std::to_string(numFields) + " outside 1..255");
  if (h.primaryKeyFields > numFields)
    throw CorruptFileError(file, std::to_string(h.primaryKeyFields) + " key fields but only " +
                                     std::to_string(numFields) + " fields");
  const std::uint8_t* types = in.at(pos, 2u * numFields, "field types");
  for (int i = 0; i < numFields; ++i) {
    std::uint8_t code = types[2 * i];
    int sizeByte = types[2 * i + 1];
    auto kind = fieldKindFromCode(code);
    if (!kind)
      throw CorruptFileError(file, "field " + std::to_string(i + 1) + " has unknown type code " + std::to_string(code));
    if (auto why = checkSizeByte(*kind, sizeByte))
      throw CorruptFileError(file, "field " + std::to_string(i + 1) + ": " + *why);
    // Size and offset stay 0 until layOutFields runs below.
    h.fields.push_back(FieldDescriptor{"", *kind, sizeByte});
  }
  // Steps over the type and size pairs and over 4 + 4n bytes the model does not cover. With 4
  // fields and an extension, the table name starts at 120 + 8 + 4 + 16 = 148.
  pos += 2u * numFields + 4 + 4u * numFields;
  std::size_t nameArea = tableNameAreaSize(h.fileVersionId);
  const std::uint8_t* name = in.at(pos, nameArea, "table name");
  // The name may fill its area without a NUL, so the length is bounded by the area.
  h.tableName.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), nameArea));
  pos += nameArea;
  for (FieldDescriptor& f : h.fields) f.name = in.cString(pos, "field name");
  // The name comes after the field numbers, two bytes for each field. It is left empty for an
  // encrypted table.
  if (h.hasExtension() && h.encryption == 0) {
    pos += 2u * numFields;
    h.sortOrderName = in.cString(pos, "sort-order name");
  }

  // layOutFields overwrites recordSize, so the value from the file is put aside first. A
  // difference would mean that the computed field offsets do not describe the stored records.
  std::uint16_t declaredRecordSize = h.recordSize;
  layOutFields(h);
  if (h.recordSize != declaredRecordSize)
    throw CorruptFileError(file, "record size " + std::to_string(declaredRecordSize) +
                                     " does not match the fields (" + std::to_string(h.recordSize) + ")");
  h.original.assign(bytes.begin(), bytes.begin() + h.headerSize);
  return h;
}

namespace {

// All positions are computed before the buffer is made. For version 12 with the fields Key, Text,
// Notes and No, the names take 18 bytes, the field numbers start at 120 + 8 + 4 + 16 + 261 + 18 =
// 427 and the sort-order name at 435. If that name is empty, the real size is 436.
std::vector<std::uint8_t> buildNewHeader(const TableHeader& h) {
  const std::size_t n = h.fields.size();
  const std::size_t nameArea = tableNameAreaSize(h.fileVersionId);
  std::size_t namesSize = 0;
  for (const FieldDescriptor& f : h.fields) namesSize += f.name.size() + 1;
  const std::size_t fieldNumbersAt = kVariablePartLevel4 + 2 * n + 4 + 4 * n + nameArea + namesSize;
  const std::size_t sortNameAt = fieldNumbersAt + 2 * n;
  const std::size_t realSize = sortNameAt + h.sortOrderName.size() + 1;
  // Rounds up to whole granules: 436 gives 2048, and 2049 gives 4096.
  const std::size_t headerSize = (realSize + kHeaderGranule - 1) / kHeaderGranule * kHeaderGranule;

  // The zeros also serve as the NUL after each name and fill the parts that are skipped below.
  std::vector<std::uint8_t> b(headerSize, 0);
  putU16(&b[0x00], h.recordSize);
  putU16(&b[0x02], static_cast<std::uint16_t>(headerSize));
  b[0x04] = h.fileType;
  b[0x05] = h.blockSizeKiB;
  if (h.keyed()) putU32(&b[0x16], 0x1F0F0001);  // any non-zero value marks a keyed table
  putU16(&b[0x21], static_cast<std::uint16_t>(n));
  putU16(&b[0x23], h.primaryKeyFields);
  // With the zero left at 0x5C, parseHeader reads this back as encryption 0.
  putU32(&b[0x25], kLevel4EncryptionMarker);
  b[0x29] = h.sortOrder;
  b[0x2D] = h.changeCount;
  b[0x2E] = h.familyStamp;
  b[0x39] = h.fileVersionId;
  putU16(&b[0x3E], 0x0F1F);
  putU16(&b[0x51], static_cast<std::uint16_t>(realSize));
  b[0x56] = 0x20;
  putU16(&b[0x58], static_cast<std::uint16_t>(0x100 + h.fileVersionId));
  putU16(&b[0x5A], static_cast<std::uint16_t>(0x100 + h.fileVersionId));
  putU16(&b[0x64], static_cast<std::uint16_t>(n + 1));
  // Stored relative to the start of the extension: a position of 427 is written as 339.
  putU16(&b[0x66], static_cast<std::uint16_t>(fieldNumbersAt - kExtensionStart));
  putU16(&b[0x6A], h.codePage);
  b[0x6C] = 1;
  b[0x6D] = 1;
  putU16(&b[0x6E], static_cast<std::uint16_t>(sortNameAt - kExtensionStart));

  // The order and widths from here on must match both the sums above and the walk in parseHeader.
  std::size_t pos = kVariablePartLevel4;
  for (const FieldDescriptor& f : h.fields) {
    b[pos++] = static_cast<std::uint8_t>(f.kind);
    b[pos++] = static_cast<std::uint8_t>(f.sizeByte);
  }
  pos += 4 + 4 * n;
  // A longer name is cut so that the last byte of the area stays NUL.
  std::memcpy(&b[pos], h.tableName.data(), std::min(h.tableName.size(), nameArea - 1));
  pos += nameArea;
  for (const FieldDescriptor& f : h.fields) {
    std::memcpy(&b[pos], f.name.data(), f.name.size());
    pos += f.name.size() + 1;
  }
  for (std::size_t i = 0; i < n; ++i, pos += 2) putU16(&b[pos], static_cast<std::uint16_t>(i + 1));
  std::memcpy(&b[pos], h.sortOrderName.data(), h.sortOrderName.size());
  return b;
}

}  // namespace

// For a parsed header, only the values written below reach the result; a change to its fields,
// names or code page in the model does not.
std::vector<std::uint8_t> serialiseHeader(const TableHeader& h) {
  std::vector<std::uint8_t> b = h.original.empty() ? buildNewHeader(h) : h.original;
  putU32(&b[0x06], h.numRecords);
  putU16(&b[0x0A], h.usedBlocks);
  putU16(&b[0x0C], h.fileBlocks);
  putU16(&b[0x0E], h.firstBlock);
  putU16(&b[0x10], h.lastBlock);
  // The block count is stored twice and both copies must be written; parseHeader reads the one at
  // 0x0C.
  putU16(&b[0x3A], h.fileBlocks);
  putU32(&b[0x49], h.autoIncrement);
  putU16(&b[0x4D], h.firstFreeBlock);
  // Without the extension, 0x60 lies in the variable part that starts at 0x58, and a time written
  // there would damage it.
  if (h.hasExtension()) putU32(&b[0x60], h.lastWriteTime);
  return b;
}

}  // namespace dorven::engine
