/*
 * Changes a table's fields, or packs it as it is, by writing a complete new set of files beside
 * the old ones and committing them at the end. The public functions reduce to rewriteTable, which
 * checks the family, has writeNewTable stage the .DB, .MB and .PX, then has the secondary indexes
 * and validity data follow. Each new field names the old field its values come from, or none, and
 * that list drives header, records and dependent files alike. An exception on the way leaves
 * before the commit.
 */
#include "engine/Restructure.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "engine/DataBlock.h"
#include "engine/EntrySorter.h"
#include "engine/FamilyCopy.h"
#include "engine/FamilyRewrite.h"
#include "engine/RecordEncoder.h"
#include "engine/SecondaryIndex.h"
#include "engine/TableBuilder.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "engine/ValidityFile.h"
#include "engine/ValueConversion.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFieldNameLength = 25;
constexpr std::uint8_t kFirstLevel5Version = 10;

bool hasBlobs(const TableHeader& h) {
  return std::any_of(h.fields.begin(), h.fields.end(), [](const FieldDescriptor& f) { return isBlob(f.kind); });
}

// Compares kind and size, not names, so renaming a key field does not count as a change. Both
// headers must have the same number of key fields, which newHeader sees to.
bool sameKeyLayout(const TableHeader& old, const TableHeader& target) {
  for (int i = 0; i < target.primaryKeyFields; ++i)
    if (old.fields[i].kind != target.fields[i].kind || old.fields[i].sizeByte != target.fields[i].sizeByte) return false;
  return true;
}

// The header of the restructured table: the old one's facts, the new fields,
// a new family stamp (the family's other files must follow the new layout).
TableHeader newHeader(const TableHeader& old, const std::vector<NewField>& fields, const fs::path& dbFile) {
  auto fail = [&](const std::string& what) { throw RestructureError(dbFile, what); };
  if (fields.empty() || fields.size() > 255) fail("a table has 1 to 255 fields");
  TableHeader h;
  h.fileType = old.fileType;
  h.blockSizeKiB = old.blockSizeKiB;
  h.primaryKeyFields = old.primaryKeyFields;
  h.sortOrder = old.sortOrder;
  h.sortOrderName = old.sortOrderName;
  h.fileVersionId = old.fileVersionId;
  h.codePage = old.codePage;
  h.autoIncrement = old.autoIncrement;
  h.changeCount = old.changeCount;
  // Wraps from 255 to 0, so the stamp differs from the old one in every case.
  h.familyStamp = static_cast<std::uint8_t>(old.familyStamp + 1);
  h.tableName = dbFile.filename().string();
  std::set<std::string> names;
  for (const NewField& f : fields) {
    if (f.definition.name.empty() || f.definition.name.size() > kMaxFieldNameLength || f.definition.name.find('\0') != std::string::npos)
      fail("field name \"" + f.definition.name + "\" must have 1 to 25 characters");
    // Letter case does not tell names apart: "Name" and "NAME" collide.
    if (!names.insert(platform::lowerAscii(f.definition.name)).second) fail("field name \"" + f.definition.name + "\" appears twice");
    if (auto why = checkSizeByte(f.definition.kind, f.definition.sizeByte)) fail("field \"" + f.definition.name + "\": " + *why);
    // Sources are indexes into the old table's fields. They are checked here because later steps
    // use them unchecked.
    if (f.source && (*f.source < 0 || *f.source >= static_cast<int>(old.fields.size())))
      fail("field \"" + f.definition.name + "\" takes its values from a field the table does not have");
    // Raises the version where a kind needs it but never lowers it: 7 becomes 10, while 12 stays
    // 12.
    if (needsLevel5(f.definition.kind)) h.fileVersionId = std::max(h.fileVersionId, kFirstLevel5Version);
    h.fields.push_back(FieldDescriptor{f.definition.name, f.definition.kind, f.definition.sizeByte});
  }
  for (int i = 0; i < old.primaryKeyFields; ++i) {
    // An absent source differs from i as well, so a newly added field cannot take a key place. The
    // kind or size of a key field may change, its position may not.
    if (i >= static_cast<int>(fields.size()) || fields[i].source != i)
      fail("key field \"" + old.fields[i].name + "\" must stay in its place");
    if (isBlob(fields[i].definition.kind)) fail("blob field \"" + fields[i].definition.name + "\" cannot be part of the key");
  }
  // Sets offsets and record size, which the check below depends on.
  layOutFields(h);
  if (h.recordSize > h.blockSize() - kDataBlockHeaderSize)
    fail("a record of " + std::to_string(h.recordSize) + " bytes does not fit a block");
  // Read back from its bytes, so that header size and layout are the ones written.
  return parseHeader(serialiseHeader(h), dbFile);
}

void requireWritable(const TableHeader& h, const fs::path& dbFile) {
  if (h.writeProtected != 0) throw NotWritableError(dbFile, "the table is write-protected");
  if (h.needsRepair != 0) throw NotWritableError(dbFile, "the table needs repair (flags set in its header)");
  if (!h.hasExtension()) throw NotWritableError(dbFile, "level 3 tables are read only");
}

// The name for a family file with extension `ext` ("MB"): the one on disk, or
// a new one in the case of the .DB's extension.
std::string memberName(const std::vector<std::string>& family, const fs::path& dbFile, const std::string& ext) {
  // An existing file keeps its name as it is on disk, so the rewrite replaces it and does not add
  // a second one in other letter case.
  for (const std::string& name : family)
    if (hasExtension(name, "." + ext)) return name;
  const std::string dbExt = dbFile.extension().string();
  // The last letter of the extension decides: "A.DB" gets "A.MB", "a.db" gets "a.mb".
  const bool upper = !dbExt.empty() && platform::isUpperAscii(dbExt.back());
  return dbFile.stem().string() + "." + (upper ? ext : platform::lowerAscii(ext));
}

bool sameStorage(const FieldDescriptor& a, const FieldDescriptor& b) {
  // Blobs never count as the same, because the descriptor in the old record refers to the old .MB.
  // Their values have to be read and stored anew.
  return a.kind == b.kind && a.sizeByte == b.sizeByte && !isBlob(a.kind);
}

// How a new record is made from an old one: runs of bytes copied as they
// are, and the fields whose storage changes, converted one by one.
struct RecordPlan {
  struct Run {
    int from;
    int to;
    int size;
  };
  // With fields of 20, 4, 8 and 2 bytes, dropping the second gives two runs: 20 bytes from 0 to 0,
  // and 10 bytes from 24 to 20.
  std::vector<Run> copies;
  std::vector<std::size_t> converted;  // new fields, in order
};

// Worked out once per table and then applied to each record, so the field comparisons are not
// repeated per record.
RecordPlan planRecord(const TableHeader& from, const TableHeader& to, const std::vector<NewField>& fields) {
  RecordPlan plan;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].source) continue;
    const FieldDescriptor& source = from.fields[*fields[i].source];
    const FieldDescriptor& target = to.fields[i];
    if (!sameStorage(source, target)) {
      plan.converted.push_back(i);
      continue;
    }
    // Neighbours on both sides are one copy.
    if (!plan.copies.empty() && plan.copies.back().from + plan.copies.back().size == source.offset &&
        plan.copies.back().to + plan.copies.back().size == target.offset)
      plan.copies.back().size += target.size;
    else
      plan.copies.push_back(RecordPlan::Run{source.offset, target.offset, target.size});
  }
  return plan;
}

// Fills `out` (zeroed) with the new record made from `old`.
void convertRecord(const TableReader& table, const TableHeader& to, const std::vector<NewField>& fields,
                   const RecordPlan& plan, std::span<const std::uint8_t> old, std::uint32_t recordNumber,
                   std::uint8_t* out, const BlobStoreFunction& storeBlob) {
  // Unchanged fields are copied without decoding, so they cannot fail or lose precision.
  for (const RecordPlan::Run& run : plan.copies)
    std::memcpy(out + run.to, old.data() + run.from, static_cast<std::size_t>(run.size));
  const TableHeader& from = table.header();
  for (std::size_t i : plan.converted) {
    const FieldDescriptor& source = from.fields[*fields[i].source];
    const FieldDescriptor& target = to.fields[i];
    auto fail = [&](const std::string& why) {
      // Messages count records from 1, while the cursor counts from 0.
      throw RestructureError(table.path(), "record " + std::to_string(recordNumber + 1) + ", field \"" +
                                               target.name + "\": the value " + why);
    };
    Conversion c = convertValue(table.value(old, *fields[i].source), source.kind, target);
    // No value means that the conversion was refused. One such value ends the whole restructure;
    // records are not skipped.
    if (!c.value) fail(c.whyNot);
    try {
      encodeField(to, static_cast<int>(i), *c.value, out, storeBlob);
    } catch (const ValueError& e) {
      // Wrapped again so that the message tells the table and the record, which encodeField does
      // not know.
      fail(std::string("does not fit: ") + e.what());
    }
  }
}

// Returns the larger of the counter and the record's auto-increment values. Null, zero and
// negative values do not count: from 10, a value of 12 gives 12 and a value of -3 leaves 10.
std::uint32_t highestAutoIncrement(const TableHeader& h, std::span<const std::uint8_t> record, std::uint32_t counter) {
  for (const FieldDescriptor& f : h.fields)
    if (f.kind == FieldKind::AutoIncrement)
      if (auto v = codec::decodeLong(record.data() + f.offset); v && *v > 0)
        counter = std::max(counter, static_cast<std::uint32_t>(*v));
  return counter;
}

// Writes the table's records, converted when `fields` is given, into the
// staged files of `rewrite`; returns the header of the new table.
TableHeader writeNewTable(platform::Storage& storage, const TableReader& table, const std::optional<std::vector<NewField>>& fields,
                          FamilyRewrite& rewrite, const std::vector<std::string>& family) {
  const TableHeader& old = table.header();
  const fs::path& dbFile = table.path();
  // Packing keeps the old header as its target, family stamp included.
  TableHeader target = fields ? newHeader(old, *fields, dbFile) : old;
  std::optional<fs::path> mb, px;
  const std::string mbName = memberName(family, dbFile, "MB");
  // A table that loses its last blob field needs no .MB, so the old one is marked for removal,
  // which waits for the commit like everything else.
  if (hasBlobs(target)) mb = rewrite.stage(mbName);
  else if (std::find(family.begin(), family.end(), mbName) != family.end()) rewrite.removeOnCommit(mbName);
  if (target.keyed()) px = rewrite.stage(memberName(family, dbFile, "PX"));
  const std::string dbName = dbFile.filename().string();
  TableBuilder builder(storage, target, rewrite.stage(dbName), mb, px);

  // Runs for blob fields only, and a target with a blob field has its .MB staged above.
  const BlobStoreFunction storeBlob = [&](std::string_view v) { return builder.blobs()->store(v); };
  std::vector<std::uint8_t> record(target.recordSize);
  // Starting from the old counter keeps it from going back when the records with the highest
  // numbers have been deleted.
  std::uint32_t counter = old.autoIncrement;
  if (!fields) {
    // Same layout: records are copied, blob values moved into the new .MB.
    for (RecordCursor c = table.records(); c.next();) {
      // The copy brings along descriptors that refer to the old .MB; the loop below overwrites
      // each blob field with one for the new file.
      std::memcpy(record.data(), c.record().data(), record.size());
      for (int i = 0; i < static_cast<int>(old.fields.size()); ++i)
        if (isBlob(old.fields[i].kind)) encodeField(target, i, table.value(c.record(), i), record.data(), storeBlob);
      builder.add(record);
    }
  } else {
    // An unchanged key keeps the records in their order, so they stream. A
    // changed one may change the order: those records are sorted again by
    // their bytes, which is the table's order only where an alpha key sorts
    // by bytes, in runs written as scratch of the rewrite when they exceed
    // the sorter's memory.
    const bool resort = target.keyed() && !sameKeyLayout(old, target);
    // Settled before the first record is converted, since the sorter compares plain bytes.
    if (resort) requireKeysOrderedByBytes(target, dbFile);
    const int keyBytes = target.keyed() ? keySize(target) : 0;
    // Different old keys may become equal once converted. Records arrive here in key order, so
    // equal keys are neighbours and comparing with the previous key is enough. It is empty just
    // for the first record.
    std::vector<std::uint8_t> previousKey;
    auto addKeyed = [&](std::span<const std::uint8_t> r) {
      if (!previousKey.empty() && std::memcmp(previousKey.data(), r.data(), keyBytes) == 0) throw KeyViolationError();
      builder.add(r);
      previousKey.assign(r.begin(), r.begin() + keyBytes);
    };
    auto runPath = [&](int n) { return rewrite.workFile(dbName, "run" + std::to_string(n)); };
    std::optional<EntrySorter> sorter;
    // Sorting uses the first keyBytes of each record, where the key fields stand.
    if (resort) sorter.emplace(storage, runPath, record.size(), static_cast<std::size_t>(keyBytes));
    const RecordPlan plan = planRecord(old, target, *fields);
    for (RecordCursor c = table.records(); c.next();) {
      // The buffer is reused and convertRecord writes only fields that have a source; without
      // this, bytes of the previous record would show in the others.
      std::fill(record.begin(), record.end(), 0);
      convertRecord(table, target, *fields, plan, c.record(), c.recordNumber(), record.data(), storeBlob);
      // Looks at the converted record, because a field may have become auto-increment in this very
      // change and bring its numbers along.
      counter = highestAutoIncrement(target, record, counter);
      if (resort) sorter->add(record);
      else if (target.keyed()) addKeyed(record);
      else builder.add(record);
    }
    // When sorting again, the builder has received nothing until now; the sorted records reach it
    // here through the same duplicate check as streamed ones.
    if (resort) sorter->finish(addKeyed);
  }
  TableHeader written = builder.finish();
  // The highest number is known only after the last record, when the builder has already written
  // its header. So the header of the staged .DB is written a second time, at offset 0.
  if (counter != written.autoIncrement) {
    written.autoIncrement = counter;
    auto out = storage.openWrite(rewrite.stage(dbName), platform::OpenMode::Existing);
    out->writeAt(0, serialiseHeader(written));
  }
  return written;
}

Warnings rewriteTable(platform::Storage& storage, const fs::path& dbFile, const std::optional<std::vector<NewField>>& fields) {
  const fs::path folder = dbFile.parent_path();
  const std::string base = dbFile.stem().string();
  const std::vector<std::string> family = familyFiles(storage, folder, base);
  // Both checks, of the files and of the header, come before anything is staged, so a refused
  // table costs no work.
  requireFamilyWritable(storage, folder, family);
  TableReader table(storage, dbFile);
  requireWritable(table.header(), dbFile);

  FamilyRewrite rewrite(storage, folder, base);
  TableHeader written;
  try {
    written = writeNewTable(storage, table, fields, rewrite, family);
  } catch (const TableFullError&) {
    throw TableFullError(dbFile);  // the scratch file's name would mean nothing to the user
  }
  // For each new field the index of its old one, or empty for an added field. Dropping the second
  // of four fields gives 0, 2, 3; packing maps each field to itself.
  std::vector<std::optional<int>> sources;
  if (fields)
    for (const NewField& f : *fields) sources.push_back(f.source);
  else
    for (std::size_t i = 0; i < written.fields.size(); ++i) sources.push_back(static_cast<int>(i));
  // Carries the staged .DB, not the old one, so that the indexes can be built from the new
  // records.
  const FamilyChange change{folder, family, table.header(), written, sources, rewrite.stage(dbFile.filename().string())};
  Warnings warnings = rewriteSecondaryIndexes(storage, change, rewrite);
  // A pack leaves fields as they are, so the validity data needs no change then.
  if (fields) {
    Warnings valWarnings = carryOverValidity(storage, change, rewrite);
    warnings.insert(warnings.end(), valWarnings.begin(), valWarnings.end());
  }
  // Must stay last: the old files are to be replaced only once all new ones are complete.
  rewrite.commit();
  return warnings;
}

// Gives the position of the field, ignoring letter case, and throws when there is none, so callers
// need not test the result.
int requireField(const TableHeader& h, const std::string& name, const fs::path& dbFile) {
  for (std::size_t i = 0; i < h.fields.size(); ++i)
    if (platform::lowerAscii(h.fields[i].name) == platform::lowerAscii(name)) return static_cast<int>(i);
  throw RestructureError(dbFile, "the table has no field \"" + name + "\"");
}

// Returns a copy, and the reader is gone when the call ends. The table is therefore not held open
// when the rewrite opens it again.
TableHeader headerOf(platform::Storage& storage, const fs::path& dbFile) { return TableReader(storage, dbFile).header(); }

}  // namespace

RestructureError::RestructureError(const fs::path& file, const std::string& what)
    : EngineError("cannot restructure " + file.string() + ": " + what) {}

// The starting point for an edit: each field takes its values from itself. Handed back unchanged
// it keeps every field, and callers add, remove or alter entries.
std::vector<NewField> currentFields(const TableHeader& header) {
  std::vector<NewField> fields;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const FieldDescriptor& f = header.fields[i];
    fields.push_back(NewField{FieldDefinition{f.name, f.kind, f.sizeByte}, static_cast<int>(i)});
  }
  return fields;
}

Warnings restructureTable(platform::Storage& storage, const fs::path& dbFile, const std::vector<NewField>& fields) {
  return rewriteTable(storage, dbFile, fields);
}

// No field list means the same layout: records are copied in table order into fresh files.
Warnings packTable(platform::Storage& storage, const fs::path& dbFile) { return rewriteTable(storage, dbFile, std::nullopt); }

Warnings addColumn(platform::Storage& storage, const fs::path& dbFile, const FieldDefinition& field) {
  const TableHeader h = headerOf(storage, dbFile);
  // newHeader would refuse the duplicate too, but could only say that the name appears twice.
  for (const FieldDescriptor& f : h.fields)
    if (platform::lowerAscii(f.name) == platform::lowerAscii(field.name)) throw RestructureError(dbFile, "the table has a field \"" + field.name + "\" already");
  std::vector<NewField> fields = currentFields(h);
  // Goes to the end, so key fields keep their places, and has no source to take values from.
  fields.push_back(NewField{field, std::nullopt});
  return restructureTable(storage, dbFile, fields);
}

Warnings dropColumn(platform::Storage& storage, const fs::path& dbFile, const std::string& name) {
  const TableHeader h = headerOf(storage, dbFile);
  const int index = requireField(h, name, dbFile);
  // Caught here for a clearer message; newHeader would complain that the field must stay in its
  // place.
  if (index < h.primaryKeyFields) throw RestructureError(dbFile, "key field \"" + name + "\" cannot be dropped");
  std::vector<NewField> fields = currentFields(h);
  // The remaining entries keep their old source numbers, which is how later fields still find
  // their values after moving up one place.
  fields.erase(fields.begin() + index);
  return restructureTable(storage, dbFile, fields);
}

}  // namespace dorven::engine
