/*
 * Draws residents from the random stream and turns each into one record. The work is split in two:
 * drawResident settles the facts other tables must agree with, then appendResident draws the
 * remaining fields while it fills the record. Both consume the same SampleRandom, so adding,
 * dropping or moving a single draw changes everything that follows for a given seed.
 */
#include "sample/Residents.h"

#include <algorithm>

#include "sample/Rooms.h"
#include "sample/SampleDates.h"
#include "sample/SampleTexts.h"

namespace dorven::sample {

namespace {

using engine::Value;

// An empty choice becomes null, so a text list can hold empty entries to leave a field unfilled
// now and then.
Value textOrNull(const std::string& text) { return text.empty() ? Value{} : Value{text}; }

double pounds(int pence) { return pence / 100.0; }

// A deposit as entered: mostly whole pounds, sometimes nothing or a slip of the finger.
Value deposit(SampleRandom& random, int chance, const std::vector<int>& usual) {
  // `chance` is a percentage. Of the misses about a third are an entered zero and the rest null,
  // so readers meet both forms of "no deposit".
  if (!random.percent(chance)) return random.oneIn(3) ? Value{0.0} : Value{};
  // More than zero but less than a penny: a test for non-zero and a test for at least 0.01
  // disagree on it.
  if (random.oneIn(40)) return Value{0.009};
  return Value{static_cast<double>(random.pick(usual))};
}

// The bounds are in pence, so 4000 to 15000 means 40 to 150 pounds. Misses are split evenly
// between zero and null.
Value someAmount(SampleRandom& random, int chance, int lowPence, int highPence) {
  if (!random.percent(chance)) return random.oneIn(2) ? Value{0.0} : Value{};
  return Value{pounds(random.between(lowPence, highPence))};
}

// Null is drawn first, so `truePercent` applies to the other 95 percent: 90 gives true in about
// 85.5 percent of records.
Value someLogical(SampleRandom& random, int truePercent) {
  if (random.oneIn(20)) return Value{};
  return Value{random.percent(truePercent)};
}

}  // namespace

Resident drawResident(SampleRandom& random, std::int64_t key, bool archived, int rooms) {
  Resident r;
  r.key = key;
  r.archived = archived;
  r.unitId = random.oneIn(50) ? std::string() : roomId(random.below(rooms));
  const std::int64_t asOf = asOfDay();
  if (archived) {
    // Arrivals end in late December 1999, and 2000 days on is mid-2005. The cap keeps departures
    // before 1 January 2008, the date in the settings file, even if these ranges are widened.
    r.dateIn = dayOf(1985, 1, 1) + random.below(15 * 365);
    r.dateOut = std::min(r.dateIn + random.between(30, 2000), dayOf(2007, 12, 31));
  } else {
    r.dateIn = dayOf(1990, 1, 1) + random.below(static_cast<int>(asOf - dayOf(1990, 1, 1)));
    const int fate = random.below(100);
    // Without the cap a long stay begun recently would end after asOf and count as leaving later.
    if (fate < 60) r.dateOut = std::min(r.dateIn + random.between(14, 3000), asOf);  // departed
    else if (fate < 80) r.dateOut = asOf + random.between(1, 600);                 // leaving later
    // else still here, with no departure date entered
  }
  const int perNight = random.below(100);
  if (perNight < 10) r.perNight = true;
  else if (perNight < 97) r.perNight = false;
  // An unset perNight does not equal true, so it gets a monthly rent. Nightly rents run from 12 to
  // 45 pounds in 50p steps; monthly ones from 250 to 900 in steps of 5, or, one time in four, 200
  // to 900 to the penny.
  if (random.oneIn(30)) r.rent = 0;
  else if (r.perNight == true) r.rent = pounds(random.between(24, 90) * 50);
  else r.rent = random.oneIn(4) ? pounds(random.between(20000, 90000)) : pounds(random.between(50, 180) * 500);
  r.howPay = random.pick(texts::kHowPay);
  return r;
}

void appendResident(OldTable& table, const Resident& r, SampleRandom& random) {
  std::vector<Value> record = table.blankRecord();
  auto set = [&](const char* field, Value value) { table.set(record, field, std::move(value)); };
  auto text = [&](const char* field, const std::vector<std::string>& choices) {
    set(field, textOrNull(random.pick(choices)));
  };
  set("KeyNo", r.key);
  set("UNIT_ID", textOrNull(r.unitId));
  text("Title", texts::kTitles);
  text("Christ", texts::kChristianNames);
  // A few records were saved before anyone typed the surname.
  set("Surname", random.oneIn(150) ? Value{} : textOrNull(random.pick(texts::kSurnames)));
  text("Sex", texts::kSexes);
  text("Cat", texts::kCategories);
  text("Dep", texts::kDepartments);
  set("DateIn", r.dateIn);
  if (r.dateOut) set("DateOut", *r.dateOut);
  set("HowPay", textOrNull(r.howPay));
  text("StaffGrp", texts::kStaffGroups);
  text("TenAg", texts::kTenancyAgreements);
  set("ActRntpm", r.rent == 0 && random.oneIn(2) ? Value{} : Value{r.rent});
  if (random.oneIn(4)) set("ResNotes", random.pick(texts::kNotes));
  if (random.oneIn(5)) set("SpareRes1", texts::numbered("0", random.between(1000000, 9999999)));
  if (random.oneIn(10)) set("SpareRes2", texts::numbered("Car reg ", random.between(100, 999)));
  set("SpareRes6", someAmount(random, 40, 4000, 15000));
  set("SpareRes7", someAmount(random, 25, 500, 4000));
  if (random.oneIn(6)) set("ResReportNotes", random.pick(texts::kNotes).substr(0, 45));
  set("DepositRoom", deposit(random, 50, {100, 150, 200, 250, 300, 400}));
  set("DepositKey", deposit(random, 30, {5, 10, 15, 20}));
  if (random.percent(40)) set("PayrollNo", texts::numbered("P", random.between(10000, 999999)));
  text("EmployOrg", texts::kEmployers);
  // Counted from arrival alone, so the renewal can fall after the departure date.
  if (random.oneIn(3)) set("RenewDate", r.dateIn + 365 * random.between(1, 3));
  set("ConfirmIn", someLogical(random, 90));
  set("ConfirmOut", r.dateOut ? someLogical(random, 70) : Value{false});
  if (r.perNight) set("PerNightTF", *r.perNight);
  set("ConfirmRenewed", someLogical(random, 30));
  table.append(std::move(record));
}

}  // namespace dorven::sample
