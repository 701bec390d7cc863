/*
 * Fills the side tables of the sample folder with made-up records. Each record starts as the
 * table's blankRecord, gets its fields by name and is moved into the table by append, so a field
 * that is skipped keeps its blank value. Next of kin, address and bank records are tied to a
 * resident only by the number in ResKey; the other tables are filled whole, one call each. All
 * chance comes from the caller's SampleRandom, so an added or dropped draw changes the records
 * made after it.
 */
#include "sample/SideTables.h"

#include <algorithm>
#include <cstdio>

#include "sample/Rooms.h"
#include "sample/SampleDates.h"
#include "sample/SampleTexts.h"

namespace dorven::sample {

namespace {

using engine::Value;

// An address as people write them: the house and street, the town, then an
// optional county line and postcode.
void setAddress(OldTable& table, std::vector<Value>& record, SampleRandom& random, bool withName) {
  // Counts the lines used so far, so the address closes up when there is no name: the town is
  // Line3 with a name and Line2 without. The name line is cut to 30 characters, which turns "Rev.
  // C Fitzgerald-Hamilton (mother)" into "Rev. C Fitzgerald-Hamilton (mo".
  int line = 1;
  auto next = [&](Value value) { table.set(record, "Line" + std::to_string(line++), std::move(value)); };
  if (withName)
    next((random.pick(texts::kTitles) + " " + random.pick(texts::kChristianNames).substr(0, 1) + " " +
          random.pick(texts::kSurnames) + (random.oneIn(2) ? " (mother)" : ""))
             .substr(0, 30));
  next(std::to_string(random.between(1, 250)) + " " + random.pick(texts::kStreets));
  next(random.pick(texts::kTowns));
  // About one address in three gets a null here, the others a made-up postcode such as "CB12 3XY".
  if (line <= 4) next(random.oneIn(3) ? Value{} : Value{std::string(random.oneIn(2) ? "CB" : "LS") +
                                                          std::to_string(random.between(1, 30)) + " " +
                                                          std::to_string(random.between(1, 9)) + "XY"});
}

void appendAddress(OldTable& table, double key, SampleRandom& random, bool withName) {
  std::vector<Value> record = table.blankRecord();
  table.set(record, "ResKey", key);
  setAddress(table, record, random, withName);
  table.append(std::move(record));
}

void appendBank(OldTable& table, double key, SampleRandom& random) {
  std::vector<Value> record = table.blankRecord();
  char sort[16];
  // Each part is 0 to 99 padded to two digits, so 7 gives "07" and the text is always 8
  // characters, well inside the buffer.
  std::snprintf(sort, sizeof sort, "%02d-%02d-%02d", random.below(100), random.below(100), random.below(100));
  table.set(record, "ResKey", key);
  table.set(record, "BankName", random.pick(texts::kBanks));
  table.set(record, "Sort", random.oneIn(20) ? Value{} : Value{std::string(sort)});
  // The lower bound keeps the number at eight digits, with no leading zero to lose.
  table.set(record, "AccNo", std::to_string(random.between(10000000, 99999999)));
  if (!random.oneIn(4)) table.set(record, "Branchname", random.pick(texts::kTowns));
  table.append(std::move(record));
}

}  // namespace

void appendSideRecords(SideTables& tables, const Resident& resident, SampleRandom& random) {
  const double key = static_cast<double>(resident.key);
  if (random.percent(30)) appendAddress(tables.nextOfKin, key, random, true);
  if (random.percent(40)) appendAddress(tables.cameFrom, key, random, false);
  // Only residents gone by asOfDay can have a forwarding address. The test stops early for the
  // others, so they use up no draw for the 60 percent chance.
  if (resident.dateOut && *resident.dateOut <= asOfDay() && random.percent(60))
    appendAddress(tables.forwarding, key, random, false);
  if (random.percent(25)) appendBank(tables.bank, key, random);
}

// Nothing here checks that the key is unused; the caller must pass one that no resident has. The
// cameFrom table gets no orphan.
void appendOrphanSideRecords(SideTables& tables, std::int64_t nobody, SampleRandom& random) {
  const double key = static_cast<double>(nobody);
  appendAddress(tables.nextOfKin, key, random, true);
  appendAddress(tables.forwarding, key, random, false);
  appendBank(tables.bank, key, random);
}

void appendWaitingList(OldTable& table, int residents, SampleRandom& random) {
  // One entry for every 20 residents plus 3: 200 residents give 13, and none still give 3.
  for (int i = 0; i < residents / 20 + 3; ++i) {
    std::vector<Value> r = table.blankRecord();
    table.set(r, "Surname", random.pick(texts::kSurnames));
    table.set(r, "Christ", random.pick(texts::kChristianNames));
    table.set(r, "Title", random.pick(texts::kTitles));
    if (!random.oneIn(10)) table.set(r, "DateApplied", asOfDay() - random.below(700));
    table.set(r, "RoomWanted", random.pick(texts::kUnitTypes));
    if (random.oneIn(2)) table.set(r, "Phone", "07700 " + std::to_string(random.between(100000, 999999)));
    if (random.oneIn(3)) table.set(r, "WaitNotes", random.pick(texts::kNotes).substr(0, 45));
    table.append(std::move(r));
  }
}

void appendClosedPeriods(OldTable& table, SampleRandom& random) {
  for (int month = 0; month < 24; ++month) {
    // Year and month name the month after the one closed, and the day before its first is the
    // closing date. Month 0 gives 1 April 2014, so 31 March; month 9 gives 1 January 2015, so 31
    // December 2014; month 23 gives 29 February 2016.
    const int year = 2014 + (month + 3) / 12;
    const int m = (month + 3) % 12 + 1;
    std::vector<Value> r = table.blankRecord();
    table.set(r, "CloseDate", dayOf(year, m, 1) - 1);
    table.set(r, "ClosedBy", std::string(random.oneIn(2) ? "ADMIN" : "j.smith"));
    // Amounts are drawn in hundredths, giving 40000.00 to 90000.00. Credits are negative and drawn
    // separately, so the two totals need not balance.
    table.set(r, "TotalDebits", random.between(4000000, 9000000) / 100.0);
    table.set(r, "TotalCredits", -random.between(4000000, 9000000) / 100.0);
    if (random.oneIn(6)) table.set(r, "CloseNotes", std::string("Closed late - auditors"));
    table.append(std::move(r));
  }
}

void appendInventory(OldTable& table, int rooms, SampleRandom& random) {
  // Only the first 200 rooms get items, which caps the table at 600 records. The three picks are
  // independent, so a room can list the same item twice.
  for (int i = 0; i < std::min(rooms, 200); ++i)
    for (int item = 0; item < 3; ++item) {
      std::vector<Value> r = table.blankRecord();
      table.set(r, "UNIT_ID", roomId(i));
      table.set(r, "InvItem", random.pick(texts::kInventoryItems));
      table.set(r, "Quantity", static_cast<std::int64_t>(random.between(1, 4)));
      table.set(r, "Condition", random.pick(texts::kConditions));
      if (random.oneIn(2)) table.set(r, "Checked", asOfDay() - random.below(900));
      table.append(std::move(r));
    }
}

void appendLetters(OldTable& table) {
  const char* letters[][3] = {
      {"ARREARS1", "Rent arrears - first reminder",
       "Dear resident,\r\nOur records show that your account is in arrears. Please call at the office."},
      {"ARREARS2", "Rent arrears - final notice", "Dear resident,\r\nUnless the balance is paid within 14 days..."},
      {"WELCOME", "Welcome to Dorvenhall", "Welcome!"},
      {"DEPART", "Your departure", ""},
  };
  for (const auto& letter : letters) {
    std::vector<Value> r = table.blankRecord();
    table.set(r, "LetterName", std::string(letter[0]));
    table.set(r, "Heading", std::string(letter[1]));
    // Tests the first character: an empty text leaves Body as blankRecord made it instead of
    // storing an empty string.
    if (*letter[2]) table.set(r, "Body", std::string(letter[2]));
    table.append(std::move(r));
  }
}

void appendUsers(OldTable& table) {
  const std::pair<const char*, std::int64_t> users[] = {{"ADMIN", 9}, {"j.smith", 5}, {"OFFICE", 1}};
  for (const auto& [name, level] : users) {
    std::vector<Value> r = table.blankRecord();
    table.set(r, "UserName", std::string(name));
    table.set(r, "Password", std::string("changeme"));
    table.set(r, "UserLevel", level);
    table.append(std::move(r));
  }
}

}  // namespace dorven::sample
