// The tables made from the version 2 residents and rooms: the lookup items,
// rooms, standard charges, residents and archived residents, resident charges.

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <span>

#include "app/ArchiveTableName.h"
#include "app/ReconciliationCounting.h"
#include "platform/Storage.h"
#include "common/Procsfx.h"
#include "common/TenthOfAPenny.h"
#include "platform/AsciiCase.h"

namespace dorven::app::reconciliation {

namespace {

// Works out what the version 2 rooms, residents and archives should have given and compares it
// with the version 4 tables. One walk over each of the rooms and residents tables feeds the
// table's own line and the list texts in ItemValues; the residents walk also fills ChargeFacts. So
// rooms, residents and archives are read first, and the items, standard charges and resident
// charges are checked afterwards from the gathered facts. The findings go into the shared result
// as table lines, notes and warnings.
constexpr int kFirstArchiveNotConverted = 5;
const std::string kArchivePrefix = "ARCRES";

// The lists and the version 2 fields that fill them.
struct ListSource {
  int itemType;
  const char* field;
};
// The numbers must agree with those given to noteCodesZero: SITE fills list 9, and SiteCode is
// checked against list 9.
constexpr ListSource kRoomLists[] = {{11, "UNIT_TYPE"}, {10, "BLDG_NAME"}, {9, "SITE"}};
constexpr ListSource kResidentLists[] = {{3, "Dep"},      {4, "EmployOrg"}, {5, "Cat"},   {1, "HowPay"},
                                         {7, "StaffGrp"}, {6, "TenAg"},     {8, "Title"}};
// No version 2 field fills this list; reconcileItems expects exactly one item in it.
constexpr int kRentItemType = 2;

// Dates are compared by day, so a departure at 45000.9 and a start at 45000.2 fall on the same
// day, 45000.
double wholeDay(double date) { return std::floor(date); }

std::string trimBoth(std::string text, char c) {
  const auto first = text.find_first_not_of(c);
  // A text made only of c, or an empty one, ends here. Past this point find_last_not_of is sure to
  // find something: "..A.B.." without its full stops gives first 2, last 4 and so "A.B".
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(c) - first + 1);
}

// The items step's query cleaning: blanks off both ends, then full stops,
// then capitals (the local SQL's, which change only a-z).
std::string cleanedItemText(const std::string& text) {
  // The order counts: " Mr. " gives "MR", but "Mr ." loses only its full stop and gives "MR " with
  // the blank kept, which is a separate value.
  return platform::upperAscii(trimBoth(trimBoth(text, ' '), '.'));
}

// The distinct cleaned values of each list, and the values that gave none.
struct ItemValues {
  // The set holds its values in byte order, which itemsOf relies on.
  std::map<int, std::set<std::string>> distinct;
  // Counts values, not records: a resident adds one for each of the seven resident lists.
  std::int64_t read = 0;
  std::int64_t empty = 0;

  // A blank field or a missing column reads as an empty text and counts as empty. "Mr", "MR." and
  // a blank give read 3, empty 1 and the single value "MR".
  void add(int itemType, const tables::Field* field) {
    ++read;
    const std::string cleaned = cleanedItemText(textOf(field));
    if (cleaned.empty())
      ++empty;
    else
      distinct[itemType].insert(cleaned);
  }

  // Items a list should get: the query answers in byte order, and a value
  // whose capitalised form equals the one before it makes no item.
  std::int64_t itemsOf(int itemType) const {
    const auto found = distinct.find(itemType);
    if (found == distinct.end()) return 0;
    std::int64_t items = 0;
    std::string previous;
    // Only neighbours are compared. Three values whose capitalised forms are x, x, y give 2 items,
    // but x, y, x give 3. Starting from an empty previous is harmless, as add keeps empty texts
    // out.
    for (const std::string& value : found->second) {
      const std::string capitalised = CapitaliseWords(value);
      if (capitalised != previous) ++items;
      previous = capitalised;
    }
    return items;
  }
};

// What the standard charges and resident charges steps select of the residents.
struct ChargeFacts {
  // Distinct amounts per amount field and per-night flag.
  std::array<std::array<std::set<double>, 2>, 3> standardAmounts;
  // Uses the same index as the first one of standardAmounts and as kAmountFields and kChargeKinds.
  std::array<std::int64_t, 3> charges{};  // rent, council tax, service charge
  std::int64_t blankDeparture = 0;
  std::int64_t leftBeforeStart = 0;
  std::int64_t blankPerNight = 0;
  std::int64_t noAmount = 0;
  // The number of charges that may rightly stand under resident key 0; reconcileCharges warns
  // above it.
  std::int64_t chargesOfBlankKeys = 0;
};

// The two arrays run side by side: ActRntpm gives kind R, SpareRes6 kind C, SpareRes7 kind S.
// Reordering one alone would compare the counts of different kinds.
constexpr const char* kAmountFields[] = {"ActRntpm", "SpareRes6", "SpareRes7"};
constexpr const char* kChargeKinds[] = {"R", "C", "S"};

// Called once for each record while readOldTable walks the residents, so it reads the current
// record and must not move the table on. A resident falls out at the first test that fails and is
// counted under that reason alone.
void addCharges(OpenTable& residents, const ReconciliationChoices& choices, ChargeFacts& facts) {
  const tables::Field* departure = residents.field("DateOut");
  const tables::Field* perNight = residents.field("PerNightTF");
  const tables::Field* key = residents.field("KeyNo");
  std::array<const tables::Field*, 3> amounts{};
  for (int i = 0; i < 3; ++i) amounts[i] = residents.field(kAmountFields[i]);

  if (isBlank(departure)) {
    ++facts.blankDeparture;
    return;
  }
  // Leaving on the starting day itself still counts as charged: with a start of 45000, a departure
  // at 45000.3 goes on and one at 44999.9 stops here.
  if (wholeDay(departure->asDateTime()) < wholeDay(choices.chargingFrom)) {
    ++facts.leftBeforeStart;
    return;
  }
  int charged = 0;
  for (int i = 0; i < 3; ++i) {
    const double amount = moneyOf(amounts[i]);
    if (!GreaterThanTenthOfAPenny(amount)) continue;
    ++charged;
    ++facts.charges[i];
    // A blank flag gives no standard charge, yet the charge above still counts. Three residents at
    // 95.00 a month and one at 95.00 a night give 4 rent charges but 2 standard charges, as each
    // set keeps an amount once.
    if (!isBlank(perNight)) facts.standardAmounts[i][perNight->asBoolean() ? 1 : 0].insert(amount);
  }
  // Counted once per resident, whether or not there was an amount to charge.
  if (isBlank(perNight)) ++facts.blankPerNight;
  if (charged == 0) ++facts.noAmount;
  // Adds the number of charges, up to 3, not one per resident.
  if (isBlank(key)) facts.chargesOfBlankKeys += charged;
}

// Leaves out reasons that apply to no rows, so the report shows no zero lines.
void addPassedOver(TableReconciliation& table, std::int64_t rows, std::string reason) {
  if (rows > 0) table.passedOver.push_back({std::move(reason), rows});
}

// Shared by the residents and the archive tables. HowPay fills list 1 but has no code here; its
// code is checked on the charges and on the ledger entries.
const std::vector<std::pair<std::string, int>> kResidentCodeFields = {
    {"Titlecode", 8}, {"Catcode", 5}, {"Depcode", 3}, {"StaffGrpcode", 7}, {"Employcode", 4}, {"TenAgcode", 6}};

// Reads the old table `file` once: counts its records and those with a blank
// `keyField` (passed over by the run), adds its list values to the items and
// calls `eachRecord` on every record; then counts what the new folder holds.
template <typename EachRecord>
void readOldTable(tables::Database& oldData, tables::Database& newData, const std::string& file,
                  const std::string& keyField, std::span<const ListSource> lists, ItemValues& items,
                  TableReconciliation& table, EachRecord eachRecord) {
  std::int64_t blankKeys = 0;
  if (tableExists(oldData, file)) {
    OpenTable old(oldData, file);
    // Without the key column this is nullptr, each record counts as blank and none is expected.
    const tables::Field* key = old.field(keyField);
    std::vector<std::pair<int, const tables::Field*>> listFields;
    for (const ListSource& list : lists) listFields.emplace_back(list.itemType, old.field(list.field));
    for (old.first(); !old.atEnd(); old.next()) {
      ++table.read;
      if (isBlank(key)) ++blankKeys;
      // Rows with a blank key are not skipped: their texts still count towards the items, and
      // eachRecord still sees them, which is how chargesOfBlankKeys gets its count.
      for (const auto& [itemType, field] : listFields) items.add(itemType, field);
      eachRecord(old);
    }
  } else {
    table.notes.push_back("no " + file + " in the version 2 folder");
  }
  addPassedOver(table, blankKeys, "blank key (" + keyField + ")");
  table.expected = table.read - blankKeys;
  table.written = recordsOf(newData, file);
}

void reconcileRooms(tables::Database& oldData, tables::Database& newData, ItemValues& items,
                    Reconciliation& result) {
  TableReconciliation rooms = tableFrom("APPROOMS", "APPROOMS.DB");
  // Rooms bring list texts but no charges, so there is nothing more to do per record.
  readOldTable(oldData, newData, "APPROOMS.DB", "UNIT_ID", kRoomLists, items, rooms, [](OpenTable&) {});
  noteCodesZero(newData, "APPROOMS.DB", {{"SiteCode", 9}, {"Bldgcode", 10}, {"typecode", 11}}, rooms);
  result.tables.push_back(std::move(rooms));
}

// The residents table and its items and charges, read in one pass.
void reconcileResidents(tables::Database& oldData, tables::Database& newData, const ReconciliationChoices& choices,
                        ItemValues& items, ChargeFacts& charges, Reconciliation& result) {
  TableReconciliation residents = tableFrom("APPRES", "APPRES.DB");
  readOldTable(oldData, newData, "APPRES.DB", "KeyNo", kResidentLists, items, residents,
               [&](OpenTable& old) { addCharges(old, choices, charges); });
  noteCodesZero(newData, "APPRES.DB", kResidentCodeFields, residents);
  result.tables.push_back(std::move(residents));
}

// An archive table's number from its file name ("ARCRES07.DB" gives 7); 0 for any other name.
int archiveNumber(const std::string& fileName) {
  // The 0 lies below kFirstArchiveNotConverted, which keeps all other files of the folder out of
  // the later archives.
  return archiveTableNumber(kArchivePrefix, fileName).value_or(0);
}

struct ArchiveFacts {
  std::int64_t rows = 0;
  std::int64_t blankKeys = 0;
  std::int64_t stillCharged = 0;  // leaving on or after "Start charging from"
  std::int64_t depositsPence = 0;
};

ArchiveFacts readArchive(tables::Database& oldData, const std::string& fileName, const ReconciliationChoices& choices) {
  ArchiveFacts facts;
  OpenTable old(oldData, fileName);
  const tables::Field* key = old.field("KeyNo");
  const tables::Field* departure = old.field("DateOut");
  const tables::Field* roomDeposit = old.field("DepositRoom");
  const tables::Field* keyDeposit = old.field("DepositKey");
  for (old.first(); !old.atEnd(); old.next()) {
    ++facts.rows;
    if (isBlank(key)) ++facts.blankKeys;
    // The opposite of the test in addCharges: a departure on the starting day or after it counts
    // here. A blank date counts on neither side.
    if (!isBlank(departure) && wholeDay(departure->asDateTime()) >= wholeDay(choices.chargingFrom))
      ++facts.stillCharged;
    // Uses the thresholds of the ledger's deposits and rounds each amount before adding: 250.00
    // for the room and 20.00 for the key give 27000 pence. A blank reads 0 and falls below both.
    if (moneyOf(roomDeposit) >= 0.01) facts.depositsPence += pence(moneyOf(roomDeposit));
    if (GreaterThanTenthOfAPenny(moneyOf(keyDeposit))) facts.depositsPence += pence(moneyOf(keyDeposit));
  }
  return facts;
}

// Archive tables 01 to 04 are converted; later ones are named as not converted.
// Returns the archived residents who leave on or after "Start charging from".
std::int64_t reconcileArchives(tables::Database& oldData, tables::Database& newData,
                               const ReconciliationChoices& choices, Reconciliation& result) {
  std::int64_t stillCharged = 0;
  // The name is built from "ARCRES0" and one digit, which holds only while the numbers stay below
  // 10.
  for (int number = 1; number < kFirstArchiveNotConverted; ++number) {
    const std::string name = std::string("ARCRES0") + std::to_string(number);
    const std::string fileName = name + ".DB";
    TableReconciliation archive = tableFrom(name, fileName);
    if (tableExists(oldData, fileName)) {
      const ArchiveFacts facts = readArchive(oldData, fileName, choices);
      archive.read = facts.rows;
      addPassedOver(archive, facts.blankKeys, "blank key (KeyNo)");
      archive.expected = facts.rows - facts.blankKeys;
      // Added up over all archives, since reconcileCharges reports them as one reason.
      stillCharged += facts.stillCharged;
      if (facts.depositsPence != 0)
        archive.notes.push_back("deposits of " + PenceToText(facts.depositsPence) +
                                " held by these residents are not receipted in the ledger (archived)");
    } else {
      archive.notes.push_back("no " + fileName + " in the version 2 folder");
    }
    // Counted even when the old table is missing, so records found in the new one still show.
    archive.written = recordsOf(newData, fileName);
    noteCodesZero(newData, fileName, kResidentCodeFields, archive);
    result.tables.push_back(std::move(archive));
  }

  // Two names of one number (ARCRES05.DB, ARCRES005.DB) are two tables.
  std::multimap<int, std::string> later;
  for (const platform::FolderEntry& entry : oldData.storage().list(oldData.hostFolder())) {
    const std::string& fileName = entry.name;
    if (archiveNumber(fileName) >= kFirstArchiveNotConverted) later.emplace(archiveNumber(fileName), fileName);
  }
  // The multimap puts the tables in number order, whatever order the folder listing gave.
  for (const auto& [number, fileName] : later) {
    const ArchiveFacts facts = readArchive(oldData, fileName, choices);
    // Tables that are not converted count here too, because their residents get no charges either.
    stillCharged += facts.stillCharged;
    result.notConverted.push_back(fileName + ": " + std::to_string(facts.rows) +
                                  " residents, not converted (archive tables after ARCRES04 are not converted)");
  }
  return stillCharged;
}

void reconcileItems(tables::Database& newData, const ItemValues& values, Reconciliation& result) {
  TableReconciliation items = tableFrom("APPITEMS", "the texts of APPROOMS.DB and APPRES.DB");
  items.read = values.read;
  std::map<int, std::int64_t> written;
  if (tableExists(newData, "APPITEMS.DB")) {
    OpenTable table(newData, "APPITEMS.DB");
    const tables::Field* itemType = table.field("ItemType");
    for (table.first(); !table.atEnd(); table.next()) {
      ++items.written;
      // An item with a blank type is counted under list 0.
      ++written[static_cast<int>(integerOf(itemType))];
    }
  }
  std::int64_t distinctValues = 0;
  std::int64_t sameOnceCapitalised = 0;
  // The fixed "Rent" item comes from no text, so the expected total is one higher than the texts
  // alone give.
  std::map<int, std::int64_t> expected{{kRentItemType, 1}};
  for (const auto& [itemType, distinct] : values.distinct) {
    distinctValues += static_cast<std::int64_t>(distinct.size());
    expected[itemType] = values.itemsOf(itemType);
    // Taken per list: 5 distinct values that make 4 items leave 1 that was the same once
    // capitalised.
    sameOnceCapitalised += static_cast<std::int64_t>(distinct.size()) - expected[itemType];
  }
  // A list found only in the new table gets an expected count of 0, so its items raise a warning
  // below; try_emplace leaves the counts already there alone.
  for (const auto& [itemType, count] : written) expected.try_emplace(itemType, 0);
  for (const auto& [itemType, count] : expected) {
    items.expected += count;
    items.notes.push_back(listName(itemType) + " (list " + std::to_string(itemType) + "): " +
                          std::to_string(written[itemType]) + " items" +
                          (itemType == kRentItemType ? ", the fixed item \"Rent\"" : ""));
    if (count != written[itemType])
      result.warnings.push_back("WARNING APPITEMS: " + std::to_string(written[itemType]) + " items in the " +
                                listName(itemType) + " list where the version 2 texts give " +
                                std::to_string(count));
  }
  addPassedOver(items, values.empty, "blank, or only blanks and full stops");
  // What remains after the blanks and first occurrences. With 10 texts read, 2 empty and 5
  // distinct, 3 are repeats; if 1 more falls away by capitals, 4 items are left, and 5 are
  // expected with "Rent".
  addPassedOver(items, values.read - values.empty - distinctValues, "a repeat of a text already listed");
  addPassedOver(items, sameOnceCapitalised,
                "the same text as the one before it once capitalised");
  // Goes to the front although it is worked out after the rooms, residents and archives, which are
  // already in the list.
  result.tables.insert(result.tables.begin(), std::move(items));
}

// read counts residents while expected counts distinct amounts, so the two are not linked by
// subtraction: many residents may share one standard charge.
void reconcileStandardCharges(tables::Database& newData, const ChargeFacts& facts, std::int64_t residentsRead,
                              Reconciliation& result) {
  TableReconciliation standard = tableFrom("APPCHGST", "APPRES.DB (distinct amounts)");
  standard.read = residentsRead;
  // Sums six sets, three amount fields by two settings of the per-night flag; the same amount in
  // two sets counts twice.
  for (const auto& perField : facts.standardAmounts)
    for (const auto& amounts : perField) standard.expected += static_cast<std::int64_t>(amounts.size());
  standard.written = recordsOf(newData, "APPCHGST.DB");
  addPassedOver(standard, facts.blankDeparture, "a resident with a blank departure date: no standard charge");
  addPassedOver(standard, facts.leftBeforeStart, "a resident who left before \"Start charging from\"");
  addPassedOver(standard, facts.blankPerNight, "a resident with a blank per-night flag: no standard charge");
  standard.notes.push_back("one standard charge per distinct amount of each kind and period");
  result.tables.push_back(std::move(standard));
}

void reconcileCharges(tables::Database& newData, const ChargeFacts& facts, std::int64_t residentsRead,
                      std::int64_t archivedStillCharged, Reconciliation& result) {
  TableReconciliation charges = tableFrom("APPCHG", "APPRES.DB");
  charges.read = residentsRead;
  // A resident with rent and council tax adds 2, so expected may be higher than read.
  for (const std::int64_t count : facts.charges) charges.expected += count;
  std::map<std::string, std::int64_t> kinds;
  std::int64_t noResident = 0;
  std::int64_t noStandardCharge = 0;
  if (tableExists(newData, "APPCHG.DB")) {
    OpenTable table(newData, "APPCHG.DB");
    const tables::Field* kind = table.field("ChgKind");
    const tables::Field* resident = table.field("ResKeyno");
    const tables::Field* standard = table.field("ChgNo");
    for (table.first(); !table.atEnd(); table.next()) {
      ++charges.written;
      ++kinds[textOf(kind)];
      // A blank ResKeyno reads as 0 and is counted too.
      if (integerOf(resident) == 0) ++noResident;
      if (isBlank(standard)) ++noStandardCharge;
    }
  }
  // A kind that was never written reads as 0 here, so its whole count shows up as the difference.
  for (int i = 0; i < 3; ++i)
    if (kinds[kChargeKinds[i]] != facts.charges[i])
      result.warnings.push_back("WARNING APPCHG: " + std::to_string(kinds[kChargeKinds[i]]) + " charges of kind " +
                                kChargeKinds[i] + " where the residents give " + std::to_string(facts.charges[i]));
  // Only an excess is a warning. If residents with blank keys give 2 charges, 2 under key 0 are
  // explained and 3 are not.
  if (noResident > facts.chargesOfBlankKeys)
    result.warnings.push_back("WARNING APPCHG: " + std::to_string(noResident) +
                              " charges under resident key 0 where residents with a blank key give " +
                              std::to_string(facts.chargesOfBlankKeys));
  addPassedOver(charges, facts.blankDeparture, "a resident with a blank departure date: no charge record");
  addPassedOver(charges, facts.leftBeforeStart, "a resident who left before \"Start charging from\"");
  addPassedOver(charges, facts.noAmount, "a resident with no amount of 0.001 or more");
  // Comes from the walk over the archives, not from addCharges.
  addPassedOver(charges, archivedStillCharged,
                "an archived resident leaving on or after \"Start charging from\" (the archiving cut-off is later)");
  if (noResident > 0)
    charges.notes.push_back(std::to_string(noResident) + " under resident key 0 (no new resident key)");
  if (noStandardCharge > 0)
    charges.notes.push_back(std::to_string(noStandardCharge) +
                            " with a blank standard-charge number (no standard charge of the amount)");
  // Must come before the move below, as it adds its notes to this line.
  noteCodesZero(newData, "APPCHG.DB", {{"HowPaycode", 1}}, charges);
  result.tables.push_back(std::move(charges));
}

}  // namespace

void reconcileItemsRoomsAndResidents(tables::Database& oldData, tables::Database& newData,
                                     const ReconciliationChoices& choices, const ResidentFacts& residentKeys,
                                     Reconciliation& result) {
  ItemValues items;
  ChargeFacts charges;
  reconcileRooms(oldData, newData, items, result);
  reconcileResidents(oldData, newData, choices, items, charges, result);
  // Kept for reconcileCharges, which has no other way to learn of residents that left the
  // residents table through archiving.
  const std::int64_t archivedStillCharged = reconcileArchives(oldData, newData, choices, result);
  reconcileItems(newData, items, result);
  reconcileStandardCharges(newData, charges, residentKeys.rows, result);
  reconcileCharges(newData, charges, residentKeys.rows, archivedStillCharged, result);
}

}  // namespace dorven::app::reconciliation
