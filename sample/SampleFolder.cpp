/*
 * Writes a complete sample folder from one seed. The seed fixes the variant, the variant the table
 * format, and a single SampleRandom then feeds every table in turn, so the order of the steps is
 * part of the output. Rooms come first, then residents key by key with their ledger and side
 * records, then the tables that stand alone and the settings file. Secondary indexes are built
 * from the files on disk, so their tables must be closed before.
 */
#include "sample/SampleFolder.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/Codec.h"
#include "engine/SecondaryIndex.h"
#include "engine/TableReader.h"
#include "platform/Storage.h"
#include "sample/Ledger.h"
#include "sample/OldTable.h"
#include "sample/Residents.h"
#include "sample/Rooms.h"
#include "sample/SampleDates.h"
#include "sample/SideTables.h"
#include "templates/Schema.h"

namespace dorven::sample {

namespace {

namespace fs = std::filesystem;
using engine::FieldKind;

constexpr std::int64_t kLargestShortKey = 32767;
// Only an estimate for choosing the ledger's block size; the true count comes from ledger.rows().
constexpr int kLedgerRowsPerResident = 20;

// Unix seconds of the day the sample was last worked on, late in the afternoon.
std::uint32_t writeTime() { return static_cast<std::uint32_t>((asOfDay() - dayOf(1970, 1, 1)) * 86400 + 17 * 3600); }

TableFormat formatOf(TableForm form) {
  switch (form) {
    case TableForm::Keyed: return {1252, true, false};
    case TableForm::Unkeyed: return {1252, false, false};
    case TableForm::Oldest850: return {850, true, true};
  }
  return {};
}

// The secondary indexes the application keeps, written after the table's
// final stamp, which they carry. An alpha field under a language sort order is
// left unindexed: the engine knows only the byte order.
void addSecondaryIndex(const fs::path& dbFile, const std::string& fieldName, std::uint32_t writeTime) {
  platform::Storage& storage = platform::hostStorage();
  // Copied out, because the reader is a temporary that is gone after this statement.
  const engine::TableHeader header = engine::TableReader(storage, dbFile).header();
  const auto field = std::find_if(header.fields.begin(), header.fields.end(),
                                  [&](const engine::FieldDescriptor& f) { return f.name == fieldName; });
  if (field == header.fields.end()) throw std::logic_error(dbFile.string() + " has no field " + fieldName);
  if (field->kind == FieldKind::Alpha && header.sortOrderName != "ascii") return;
  engine::createSecondaryIndex(storage, dbFile, fieldName);
  // Like the tables, the index carries the sample's time rather than the moment it was written.
  const int number = static_cast<int>(field - header.fields.begin()) + 1;
  // The extension carries the field's one-based number in at least two digits: field 5 gives .X05,
  // field 12 gives .X12.
  const fs::path index = fs::path(dbFile).replace_extension(".X" + std::string(number < 10 ? "0" : "") + std::to_string(number));
  constexpr std::uint64_t kWriteTimeOffset = 0x60;
  std::uint8_t time[4];
  engine::codec::putU32(time, writeTime);
  // Opened as existing, since the index has just been created and everything but these four bytes
  // must stay.
  storage.openWrite(index, platform::OpenMode::Existing)->writeAt(kWriteTimeOffset, time);
}

// The archive table as the conversion's archiving makes it: the residents'
// fields, KeyNo a plain long, no key.
templates::TableLayout archiveLayout(const templates::TableLayout& residents) {
  // Works on a copy, so the schema's own layout stays as it is for the residents table.
  templates::TableLayout archive = residents;
  archive.name = "ARCRES01";
  archive.keyFields = 0;
  archive.fields[static_cast<std::size_t>(archive.fieldIndex("KeyNo"))].kind = FieldKind::Long;
  return archive;
}

// Old ledgers keep the resident key in 16 bits; a folder with more residents
// than that holds gets a 32-bit key instead.
templates::TableLayout ledgerLayout(const templates::TableLayout& ledger, std::int64_t largestKey) {
  templates::TableLayout layout = ledger;
  // The caller passes the key that belongs to nobody, not the last resident's, since that is the
  // largest one. With 32760 keys it is 32767 and still fits; one key more switches the field to 32
  // bits.
  if (largestKey > kLargestShortKey) {
    engine::FieldDefinition& key = layout.fields[static_cast<std::size_t>(layout.fieldIndex("Reskeyno"))];
    key.kind = FieldKind::Long;
    key.sizeByte = 4;
  }
  return layout;
}

// Residents to archive so that ARCRES01 reaches `bytes` once its records fill the blocks.
int recordsToFill(const engine::TableHeader& table, std::uint64_t bytes) {
  // Rounds up to whole blocks. With a header of 2048 bytes and blocks of 4096, 500000 bytes need
  // (497952 + 4095) / 4096 = 122 blocks. `bytes` must not be below the header size, as the
  // subtraction is unsigned.
  const std::uint64_t blocks = (bytes - table.headerSize + table.blockSize() - 1) / table.blockSize();
  // The last block needs just one record to exist: at 20 records per block, 121 * 20 + 1 = 2421.
  return static_cast<int>((blocks - 1) * static_cast<std::uint64_t>(table.recordsPerBlock()) + 1);
}

void writeSettingsFile(const fs::path& folder, bool archived) {
  std::string text = "[Company]\r\nName=Dorvenhall Residences\r\n\r\n[Ledger]\r\nLast period closed=31/03/2016\r\n";
  // The date matches the cap in drawResident, which keeps archived departures before it; change
  // both together.
  if (archived) text += "\r\n[Archiving]\r\nArchived up to=01/01/2008\r\n";
  platform::hostStorage()
      .openWrite(folder / "DORVENP.INI", platform::OpenMode::CreateOrTruncate)
      ->writeAt(0, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void prepareFolder(const fs::path& folder) {
  platform::Storage& storage = platform::hostStorage();
  platform::createFolders(storage, folder);
  // The folder is created first so that there is something to list. Any entry counts, even an
  // empty subfolder.
  if (!storage.list(folder).empty()) throw FolderNotEmptyError(folder);
}

}  // namespace

FolderNotEmptyError::FolderNotEmptyError(const fs::path& folder)
    : std::runtime_error("the folder " + folder.string() + " already holds files; a sample is only written into an empty folder") {}

SampleVariant variantForSeed(std::uint64_t seed) {
  const TableForm forms[] = {TableForm::Keyed, TableForm::Unkeyed, TableForm::Oldest850};
  // The six combinations repeat every six seeds. Seed 11: 11 / 2 = 5, 5 % 3 = 2, so the oldest
  // form, and odd, so with an archive.
  return {forms[seed / 2 % 3], seed % 2 == 1};
}

SampleSummary writeSampleFolder(const fs::path& folder, const SampleSettings& settings) {
  // Checked before prepareFolder, so a bad count leaves no folder behind.
  if (settings.residents < 1) throw std::invalid_argument("a sample needs at least one resident");
  prepareFolder(folder);
  const templates::Schema& schema = templates::builtInSchema();
  const SampleVariant variant = variantForSeed(settings.seed);
  const TableFormat format = formatOf(variant.form);
  SampleRandom random(settings.seed);
  const int residents = settings.residents;
  // At least one room, because drawResident picks an index below this number.
  const int rooms = std::max(1, residents / 2);
  auto v2 = [&](const char* name) -> const templates::TableLayout& { return schema.table(2, name); };

  std::optional<OldTable> archive;
  int archived = 0;
  if (variant.archive) {
    // Created ahead of the other tables because recordsToFill needs the block and record sizes of
    // its real header. It is unkeyed in every form.
    archive.emplace(folder, archiveLayout(v2("APPRES")), TableFormat{format.codePage, false, format.oldestLevel},
                    static_cast<std::uint64_t>(residents));
    archived = residents >= kFullArchiveFrom ? recordsToFill(archive->header(), kFullArchiveBytes)
                                             : std::max(1, residents / 10);
  }
  // Archived residents were the first to come and go: every other key among the first.
  const std::int64_t keys = residents + archived;
  // With 20 archived these are keys 1, 3, ... 39, exactly 20 of them. The count only comes out
  // right while `archived` is at most residents + 1; otherwise the odd keys would run past `keys`.
  auto isArchived = [&](std::int64_t key) { return key <= 2 * archived && key % 2 == 1; };
  // Lies beyond the last key, so no resident ever has it.
  const std::int64_t nobody = keys + 7;

  OldTable roomTable(folder, v2("APPROOMS"), format, static_cast<std::uint64_t>(rooms));
  appendRooms(roomTable, rooms, random);
  roomTable.close(writeTime());

  // Based on `keys`, not `residents`, because archived residents get ledger and side records too.
  const std::uint64_t ledgerRows = static_cast<std::uint64_t>(keys) * kLedgerRowsPerResident;
  OldTable residentTable(folder, v2("APPRES"), format, static_cast<std::uint64_t>(residents));
  OldTable ledgerTable(folder, ledgerLayout(v2("APPACC"), nobody), format, ledgerRows);
  OldTable nextOfKin(folder, v2("Appnok"), format, static_cast<std::uint64_t>(keys));
  OldTable cameFrom(folder, v2("Appfrom"), format, static_cast<std::uint64_t>(keys));
  OldTable forwarding(folder, v2("Appfwd"), format, static_cast<std::uint64_t>(keys));
  OldTable bank(folder, v2("Appbank"), format, static_cast<std::uint64_t>(keys));
  SideTables side{nextOfKin, cameFrom, forwarding, bank};
  LedgerWriter ledger(ledgerTable, nobody);
  for (std::int64_t key = 1; key <= keys; ++key) {
    const Resident resident = drawResident(random, key, isArchived(key), rooms);
    // `archive` is dereferenced only when it exists: without one `archived` is 0 and isArchived is
    // false for every key.
    appendResident(resident.archived ? *archive : residentTable, resident, random);
    ledger.appendRowsFor(resident, random);
    appendSideRecords(side, resident, random);
  }
  appendOrphanSideRecords(side, nobody, random);
  for (OldTable* table : {&residentTable, &ledgerTable, &nextOfKin, &cameFrom, &forwarding, &bank})
    table->close(writeTime());
  if (archive) archive->close(writeTime());
  if (format.keyed) {
    addSecondaryIndex(folder / "APPRES.DB", "Surname", writeTime());
    addSecondaryIndex(folder / "APPACC.DB", "Reskeyno", writeTime());
  }

  OldTable waiting(folder, v2("Appwait"), format, 0);
  appendWaitingList(waiting, residents, random);
  OldTable closed(folder, v2("Appclose"), format, 0);
  appendClosedPeriods(closed, random);
  OldTable inventory(folder, v2("Appinve"), format, 0);
  appendInventory(inventory, rooms, random);
  OldTable letters(folder, v2("Applett"), format, 0);
  appendLetters(letters);
  OldTable users(folder, v2("Apppword"), format, 0);
  appendUsers(users);
  for (OldTable* table : {&waiting, &closed, &inventory, &letters, &users}) table->close(writeTime());

  writeSettingsFile(folder, variant.archive);
  // `residents` leaves out the archived ones, and `rooms` leaves out the extra record without an
  // id in an unkeyed table.
  return {variant, residents, archived, rooms, ledger.rows()};
}

}  // namespace dorven::sample
