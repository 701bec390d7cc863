#include "engine/SecondaryIndex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <variant>

#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/EntrySorter.h"
#include "engine/Errors.h"
#include "engine/FamilyCopy.h"
#include "engine/TableBuilder.h"
#include "engine/TableCreation.h"
#include "engine/TableHeaderReader.h"
#include "engine/TableReader.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

std::string extensionOf(const std::string& name) { return platform::lowerAscii(name.substr(name.rfind('.') + 1)); }

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isDataPart(const std::string& name) { return extensionOf(name)[0] == 'x'; }

// The other part of an index (.Xnn <-> .Ynn), in the case of the name's letter.
std::string partnerName(const std::string& name) {
  std::string other = name;
  char& letter = other[other.rfind('.') + 1];
  const bool upper = platform::isUpperAscii(letter);
  const char wanted = platform::lowerAscii(letter) == 'x' ? 'y' : 'x';
  letter = upper ? platform::upperAscii(wanted) : wanted;
  return other;
}

// Field kinds whose stored bytes sort as the values do, whatever the table's
// sort order; alpha only under the plain byte order.
bool sortsByBytes(FieldKind kind, const std::string& sortOrderName) {
  switch (kind) {
    case FieldKind::Short: case FieldKind::Long: case FieldKind::AutoIncrement: case FieldKind::Number:
    case FieldKind::Money: case FieldKind::Date: case FieldKind::Time: case FieldKind::Timestamp:
    case FieldKind::Logical:
      return true;
    case FieldKind::Alpha:
      return platform::lowerAscii(sortOrderName) == "ascii";
    default:
      return false;
  }
}

std::vector<std::uint8_t> readAll(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

int findField(const TableHeader& h, const std::string& name) {
  for (std::size_t i = 0; i < h.fields.size(); ++i)
    if (platform::lowerAscii(h.fields[i].name) == platform::lowerAscii(name)) return static_cast<int>(i);
  return -1;
}

// How to rebuild one .Xnn: its header as a keyed table over all fields but
// the block hint, and for each of those fields the new table's field.
struct IndexPlan {
  TableHeader header;
  std::vector<int> tableFields;
};

// Writes the kinds and sizes of the index's fields, and the record size they
// give, into its kept header bytes, after a field of the table changed its
// storage (a short widened to a long). The (type, size) pairs follow the fixed
// part of the header: at 0x78 from level 4 on, at 0x58 before.
void restampFieldStorage(TableHeader& h) {
  layOutFields(h);
  codec::putU16(&h.original.at(0x00), h.recordSize);
  std::size_t pos = h.hasExtension() ? 0x78 : 0x58;
  for (const FieldDescriptor& f : h.fields) {
    h.original.at(pos++) = static_cast<std::uint8_t>(f.kind);
    h.original.at(pos++) = static_cast<std::uint8_t>(f.sizeByte);
  }
}

// The plan, or the reason the index cannot be rebuilt.
std::variant<IndexPlan, std::string> planIndex(platform::Storage& storage, const FamilyChange& change,
                                              const std::string& xName) {
  if (extensionOf(xName).size() != 3 || extensionOf(xName)[1] == 'g')
    return std::string("a composite or named index, whose order the engine does not know");
  if (!change.newHeader.keyed()) return std::string("an index of an unkeyed table");
  std::vector<std::uint8_t> bytes = readAll(storage, change.folder / xName);
  if (bytes.size() < kHeaderProbeSize) return std::string("its header is damaged");
  const std::uint8_t fileType = bytes[0x04];
  bytes[0x04] = TableHeader::kUnkeyedTable;  // read as a table of its fields
  TableHeader header;
  try {
    bytes.resize(std::min<std::size_t>(bytes.size(), codec::getU16(&bytes[0x02])));
    header = parseHeader(bytes, change.folder / xName);
  } catch (const CorruptFileError&) {
    return std::string("its header is damaged");
  }
  const int n = static_cast<int>(header.fields.size());
  if (n < 2 || header.fields.back().kind != FieldKind::Short) return std::string("its layout is unknown");
  IndexPlan plan;
  for (int i = 0; i + 1 < n; ++i) {
    const FieldDescriptor& f = header.fields[i];
    const int old = findField(change.oldHeader, f.name);
    int now = -1;
    for (std::size_t j = 0; j < change.sources.size(); ++j)
      if (old >= 0 && change.sources[j] == old) now = static_cast<int>(j);
    if (now < 0) return "field \"" + f.name + "\" is no longer in the table";
    const FieldDescriptor& target = change.newHeader.fields[now];
    if (!sortsByBytes(target.kind, change.newHeader.sortOrderName))
      return "field \"" + f.name + "\" sorts by the table's language order";
    if (i == 0 && now != old) return "the indexed field \"" + f.name + "\" has moved";
    // A field whose type changed (a short widened to a long) is indexed as
    // it now is: the index's field takes the table's new kind and size.
    header.fields[i].kind = target.kind;
    header.fields[i].sizeByte = target.sizeByte;
    plan.tableFields.push_back(now);
  }
  bytes[0x04] = fileType;
  bytes[0x2E] = change.newHeader.familyStamp;
  bytes[0x2F] = change.newHeader.changeCount;
  header.original = bytes;
  restampFieldStorage(header);
  header.fileType = TableHeader::kKeyedTable;  // for the builder: sorted, with an index over it
  header.primaryKeyFields = static_cast<std::uint16_t>(n - 1);
  plan.header = std::move(header);
  return plan;
}

// Writes the .Xnn and .Ynn from the records of the new table, in the order of
// their fields, the data block of each record as the hint.
void buildIndex(platform::Storage& storage, const FamilyChange& change, const IndexPlan& plan, FamilyRewrite& rewrite,
                const std::string& xName, const std::string& yName) {
  auto db = storage.openRead(change.newDbFile);
  const TableHeader table = readTableHeader(*db, change.newDbFile);
  const std::uint32_t present = blocksInFile(table, db->size());
  const int size = plan.header.recordSize;
  const int hintAt = plan.header.fields.back().offset;
  auto runPath = [&](int n) { return rewrite.workFile(xName, "run" + std::to_string(n)); };
  EntrySorter sorter(storage, runPath, static_cast<std::size_t>(size), static_cast<std::size_t>(hintAt));
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> x(size);
  std::uint32_t visited = 0;
  for (std::uint16_t b = table.firstBlock; b != 0;) {
    if (++visited > present) throw CorruptFileError(change.newDbFile, "the chain of data blocks loops");
    const DataBlockHeader h = readDataBlock(*db, change.newDbFile, table, present, b, block);
    const ConstBlockView view(block.data(), table.recordSize);
    for (int r = 0; r < h.records; ++r) {
      const std::uint8_t* record = view.recordAt(r);
      std::fill(x.begin(), x.end(), 0);
      for (std::size_t i = 0; i < plan.tableFields.size(); ++i) {
        const FieldDescriptor& from = table.fields[plan.tableFields[i]];
        std::memcpy(&x[plan.header.fields[i].offset], record + from.offset, from.size);
      }
      codec::encodeShort(&x[hintAt], static_cast<std::int16_t>(b));
      sorter.add(x);
    }
    b = h.next;
  }
  const fs::path xFile = rewrite.stage(xName), yFile = rewrite.stage(yName);
  TableBuilder builder(storage, plan.header, xFile, std::nullopt, yFile);
  sorter.finish([&](std::span<const std::uint8_t> entry) { builder.add(entry); });
  builder.finish();
  // The builder wrote a primary index; a .Ynn differs from one in its file type.
  constexpr std::uint8_t kSecondaryIndexType = 4;
  storage.openWrite(yFile, platform::OpenMode::Existing)->writeAt(0x04, std::span(&kSecondaryIndexType, 1));
}

}  // namespace

bool isSecondaryIndexFile(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = platform::lowerAscii(name.substr(dot + 1));
  if (ext.size() != 3 || (ext[0] != 'x' && ext[0] != 'y')) return false;
  if (ext[1] == 'g') return isHex(ext[2]);
  return isHex(ext[1]) && isHex(ext[2]);
}

std::vector<std::string> rewriteSecondaryIndexes(platform::Storage& storage, const FamilyChange& change,
                                                 FamilyRewrite& rewrite) {
  std::vector<std::string> warnings;
  auto has = [&](const std::string& name) {
    return std::find(change.family.begin(), change.family.end(), name) != change.family.end();
  };
  for (const std::string& name : change.family) {
    if (!isSecondaryIndexFile(name)) continue;
    if (!isDataPart(name)) {
      if (!has(partnerName(name))) rewrite.removeOnCommit(name);  // an index part without its data part
      continue;
    }
    const std::string yName = partnerName(name);
    auto plan = planIndex(storage, change, name);
    if (auto* why = std::get_if<std::string>(&plan)) {
      rewrite.removeOnCommit(name);
      std::string files = name;
      if (has(yName)) {
        rewrite.removeOnCommit(yName);
        files += " and " + yName;
      }
      warnings.push_back("secondary index " + files + " removed: " + *why);
      continue;
    }
    buildIndex(storage, change, std::get<IndexPlan>(plan), rewrite, name, yName);
  }
  return warnings;
}

std::vector<std::string> rebuildSecondaryIndexes(platform::Storage& storage, const fs::path& dbFile) {
  const fs::path folder = dbFile.parent_path().empty() ? fs::path(".") : dbFile.parent_path();
  if (!platform::isFolder(storage, folder)) return {};
  const std::string base = dbFile.stem().string();
  const std::vector<std::string> family = familyFiles(storage, folder, base);
  if (std::none_of(family.begin(), family.end(), isSecondaryIndexFile)) return {};
  requireFamilyWritable(storage, folder, family);
  const TableHeader header = TableReader(storage, dbFile).header();
  FamilyChange change{folder, family, header, header, {}, dbFile};
  for (std::size_t i = 0; i < header.fields.size(); ++i) change.sources.push_back(static_cast<int>(i));
  FamilyRewrite rewrite(storage, folder, base);
  std::vector<std::string> warnings = rewriteSecondaryIndexes(storage, change, rewrite);
  rewrite.commit();
  return warnings;
}

std::vector<std::string> createSecondaryIndex(platform::Storage& storage, const fs::path& dbFile,
                                              const std::string& fieldName) {
  const TableHeader table = TableReader(storage, dbFile).header();
  const int field = findField(table, fieldName);
  if (field < 0) throw ValueError(dbFile.string() + ": no field \"" + fieldName + "\" to index");
  const int number = field + 1;
  if (number > 99) throw ValueError(dbFile.string() + ": field \"" + fieldName + "\" is beyond the 99th");
  if (!table.keyed()) throw NotWritableError(dbFile, "an unkeyed table gets no single-field index");
  const FieldDescriptor& f = table.fields[field];
  if (!sortsByBytes(f.kind, table.sortOrderName))
    throw NotWritableError(dbFile, "the order of field \"" + f.name + "\" under the sort order \"" +
                                       table.sortOrderName + "\" is not known");
  TableDefinition definition;
  definition.fields.push_back({f.name, f.kind, f.sizeByte});
  for (int k = 0; k < table.primaryKeyFields; ++k)
    definition.fields.push_back({table.fields[k].name, table.fields[k].kind, table.fields[k].sizeByte});
  definition.fields.push_back({"Blk Num", FieldKind::Short, 2});
  definition.codePage = table.codePage;
  definition.sortOrder = table.sortOrder;
  definition.sortOrderName = table.sortOrderName;
  definition.fileVersionId = table.fileVersionId;
  definition.blockSizeKiB = table.blockSizeKiB;
  const std::string digits = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  const bool upper = platform::isUpperAscii(dbFile.extension().string().back());
  const fs::path x = fs::path(dbFile).replace_extension(std::string(upper ? ".X" : ".x") + digits);
  const fs::path y = fs::path(dbFile).replace_extension(std::string(upper ? ".Y" : ".y") + digits);
  // Laid out like a table of its fields, then marked as an index; the rebuild fills it.
  createTable(storage, x, definition);
  constexpr std::uint8_t kSecondaryDataType = 3;
  const std::uint8_t indexedField = static_cast<std::uint8_t>(number);
  auto out = storage.openWrite(x, platform::OpenMode::Existing);
  out->writeAt(0x04, std::span(&kSecondaryDataType, 1));
  out->writeAt(0x15, std::span(&indexedField, 1));
  out.reset();
  storage.openWrite(y, platform::OpenMode::CreateOrTruncate);
  return rebuildSecondaryIndexes(storage, dbFile);
}

}  // namespace dorven::engine
