/*
 * Makes up ledger rows for one resident at a time: appendRowsFor spreads a drawn number of days
 * over the stay, and appendRow turns each into a rent charge, payment, refund, other charge or
 * nearly empty row. The choices are drawn from the caller's SampleRandom, so adding, dropping or
 * reordering a draw changes the rows that follow for the same seed. Row keys run on from resident
 * to resident through nextKey_.
 */
#include "sample/Ledger.h"

#include <algorithm>

#include "engine/Codec.h"
#include "sample/SampleDates.h"
#include "sample/SampleTexts.h"

namespace dorven::sample {

namespace {

using engine::Value;

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The same day with the century mistyped: 1815 for 2015, 1895 for 1995.
std::int64_t centuryTypo(std::int64_t day) {
  engine::codec::CivilDate d = engine::codec::civilFromDayNumber(day);
  const int month = d.month;
  // Capped at 28 because 2000 is a leap year and 1800 is not: 29 February 2000 becomes 28 February
  // 1800. The cap applies to the other months too.
  const int dayOfMonth = std::min(d.day, 28);
  return dayOf(1800 + d.year % 100, month, dayOfMonth);
}

double pence(int amount) { return amount / 100.0; }

}  // namespace

void LedgerWriter::appendRowsFor(const Resident& resident, SampleRandom& random) {
  const int count = random.between(10, 30);
  const std::int64_t end = std::min(resident.dateOut.value_or(asOfDay()), asOfDay());
  // At least 1, for a stay that ends on or before its first day; its rows then all fall on dateIn.
  const std::int64_t span = std::max<std::int64_t>(end - resident.dateIn, 1);
  for (int i = 0; i < count; ++i) {
    // Integer division keeps the days in order: a span of 100 with 10 rows gives offsets 0, 10 and
    // so on to 90.
    const std::int64_t day = resident.dateIn + span * i / count;
    appendRow(random.oneIn(400) ? nobody_ : resident.key, resident, day, random);
  }
}

void LedgerWriter::appendRow(std::int64_t residentKey, const Resident& resident, std::int64_t day,
                             SampleRandom& random) {
  std::vector<Value> row = ledger_.blankRecord();
  auto set = [&](const char* field, Value value) { ledger_.set(row, field, std::move(value)); };
  set("ACCKey", nextKey_++);
  set("Reskeyno", residentKey);
  // The empty branch leaves Date as blankRecord made it.
  if (random.oneIn(150)) {
  } else if (random.oneIn(300)) {
    set("Date", centuryTypo(day));
  } else {
    set("Date", day);
  }
  // Taken from the day passed in, so a rent narrative names that month even where Date is left out
  // or mistyped.
  const engine::codec::CivilDate when = engine::codec::civilFromDayNumber(day);
  const int kind = random.below(100);
  if (kind < 48) {  // the month's (or the nights') rent
    // At 20 a night for 10 nights, Amount is 200 while RentRate stays 20.
    const double amount = resident.perNight == true ? resident.rent * random.between(7, 31) : resident.rent;
    set("Amount", amount);
    set("RentTF", true);
    set("RentRate", resident.rent);
    set("Narrative", std::string(random.oneIn(10) ? "RENT " : "Rent ") + kMonths[when.month - 1] + " " +
                         std::to_string(when.year));
    if (random.percent(30)) set("InvNo", static_cast<double>(random.between(1000, 999999)));
  } else if (kind < 85) {  // a payment, entered as a credit
    set("Amount", -(random.oneIn(3) ? pence(random.between(1000, 100000)) : resident.rent));
    set("RentTF", random.oneIn(20) ? Value{} : Value{false});
    set("Narrative", random.pick(texts::kPaymentNarratives));
    set("HowPaid", resident.howPay.empty() ? random.pick(texts::kHowPay) : resident.howPay);
  } else if (kind < 90) {  // a refund
    set("Amount", pence(random.between(500, 40000)));
    set("RentTF", false);
    set("Narrative", std::string(random.oneIn(2) ? "Refund of overpayment" : "REFUND - deposit returned to resident by cheque"));
    set("HowPaid", std::string("Cheque"));
  } else if (kind < 97) {  // some other charge
    set("Amount", pence(random.between(100, 15000)));
    set("RentTF", false);
    set("Narrative", random.pick(texts::kOtherCharges));
    if (random.percent(50)) set("InvNo", static_cast<double>(random.between(1000, 999999)));
  } else {  // rows that hold next to nothing
    const double nothing[] = {0.0, 0.0009, 0.001, -0.001, 0.01};
    set("Amount", random.oneIn(4) ? Value{} : Value{nothing[random.below(5)]});
    if (!random.oneIn(3)) set("RentTF", random.oneIn(2));
    if (random.oneIn(2)) set("Narrative", std::string("Correction"));
  }
  // append converts the text from Windows-1252, so narratives must be set in that code page.
  ledger_.append(std::move(row));
}

}  // namespace dorven::sample
