/*
 * Creates an empty table in two stages: the definition is checked in full, then a header is filled
 * from it, laid out, serialised and written, followed by the companion files. A refused definition
 * ends in ValueError before storage is touched, so an existing table of that name stays as it was.
 * The header object ties the steps together: the primary index is written from the same header
 * that went into the table file.
 */
#include "engine/TableCreation.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "engine/BlobFileWriter.h"
#include "engine/CompanionName.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/Header.h"
#include "engine/PrimaryIndex.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

constexpr std::size_t kMaxFieldNameLength = 25;
constexpr std::uint8_t kFirstLevel5Version = 10;

void checkDefinition(const TableDefinition& definition) {
  auto fail = [](const std::string& what) { throw ValueError("cannot create table: " + what); };
  if (definition.fields.empty() || definition.fields.size() > 255) fail("a table has 1 to 255 fields");
  if (definition.fileVersionId < 5 || definition.fileVersionId > 12) fail("only levels 4 to 7 (version 5..12) are written");
  const std::set<int> blockSizes = {1, 2, 3, 4, 8, 16, 32};
  if (!blockSizes.count(definition.blockSizeKiB)) fail("block size of " + std::to_string(definition.blockSizeKiB) + " KiB");
  if (definition.keyFields < 0 || definition.keyFields > static_cast<int>(definition.fields.size())) fail("more key fields than fields");
  // Holds the lower-cased names, so "Id" and "ID" count as the same field; TableReader::fieldIndex
  // ignores ASCII case and could reach only the first of them.
  std::set<std::string> names;
  int recordSize = 0;
  for (const FieldDefinition& f : definition.fields) {
    const std::string lower = platform::lowerAscii(f.name);
    // A name ends with a zero byte in the header, so one that holds a zero byte would be read back
    // cut short.
    if (f.name.empty() || f.name.size() > kMaxFieldNameLength || f.name.find('\0') != std::string::npos)
      fail("field name \"" + f.name + "\" must have 1 to 25 characters");
    if (!names.insert(lower).second) fail("field name \"" + f.name + "\" appears twice");
    if (auto why = checkSizeByte(f.kind, f.sizeByte)) fail("field \"" + f.name + "\": " + *why);
    if (needsLevel5(f.kind) && definition.fileVersionId < kFirstLevel5Version)
      fail(std::string("field \"") + f.name + "\" of type " + fieldLetter(f.kind) + " needs level 5 or later");
    recordSize += storedSize(f.kind, f.sizeByte);
  }
  for (int i = 0; i < definition.keyFields; ++i)
    if (isBlob(definition.fields[i].kind)) fail("blob field \"" + definition.fields[i].name + "\" cannot be part of the key");
  // At least one record must fit behind the block's own header; with 2 KiB blocks that leaves 2048
  // bytes less kDataBlockHeaderSize.
  if (recordSize > definition.blockSizeKiB * 1024 - kDataBlockHeaderSize) fail("a record of " + std::to_string(recordSize) + " bytes does not fit a block");
}

bool hasAlphaKey(const TableDefinition& definition) {
  for (int i = 0; i < definition.keyFields; ++i)
    if (definition.fields[i].kind == FieldKind::Alpha) return true;
  return false;
}

}  // namespace

void createTable(platform::Storage& storage, const std::filesystem::path& file, const TableDefinition& definition) {
  checkDefinition(definition);
  TableHeader h;
  h.fileType = definition.keyFields > 0 ? TableHeader::kKeyedTable : TableHeader::kUnkeyedTable;
  h.blockSizeKiB = definition.blockSizeKiB;
  h.primaryKeyFields = static_cast<std::uint16_t>(definition.keyFields);
  const bool byBytes = hasAlphaKey(definition);
  h.sortOrder = definition.sortOrder.value_or(byBytes ? TableHeader::kAsciiSortOrder : TableHeader::kAnsiIntlSortOrder);
  h.sortOrderName = definition.sortOrderName.value_or(byBytes ? "ascii" : "ANSIINTL");
  h.fileVersionId = definition.fileVersionId;
  h.codePage = definition.codePage;
  h.lastWriteTime = static_cast<std::uint32_t>(std::time(nullptr));
  // Keeps just the low byte of the time: one ending in 0x2A gives the stamp 0x2A.
  h.familyStamp = static_cast<std::uint8_t>(h.lastWriteTime);
  h.tableName = file.filename().string();
  for (const FieldDefinition& f : definition.fields) h.fields.push_back(FieldDescriptor{f.name, f.kind, f.sizeByte});
  // Needs every field already in h.fields, and has to come before the header is turned into bytes.
  layOutFields(h);
  std::vector<std::uint8_t> bytes = serialiseHeader(h);
  auto out = storage.openWrite(file, platform::OpenMode::CreateOrTruncate);
  out->writeAt(0, bytes);
  if (std::any_of(definition.fields.begin(), definition.fields.end(), [](const FieldDefinition& f) { return isBlob(f.kind); }))
    BlobFileWriter::create(storage, existingOrNewCompanion(storage, file, ".mb"));
  // The table has no records yet, so the index starts from an empty list.
  if (h.keyed()) writePrimaryIndex(storage, existingOrNewCompanion(storage, file, ".px"), h, {});
}

}  // namespace dorven::engine
