// The ledger: the version 2 rows the ledger step selects, the entries each
// gives, the deposit receipts of the residents, and their money in pence.

#include <array>
#include <cmath>
#include <map>

#include "app/ReconciliationCounting.h"
#include "common/TenthOfAPenny.h"

namespace dorven::app::reconciliation {

namespace {

// Recounts the ledger from both sides and sets the results beside each other. readLedgerRows turns
// each selected version 2 row into up to three entries, one per amount column, and readDeposits
// adds up to two per resident to the same LedgerFacts. readEntries then tallies the version 4
// ledger by kind. reconcileLedger compares the entry counts, which can raise warnings, and hands
// on the pence of each kind as money lines.
bool makesEntry(const tables::Field* column) {
  return !isBlank(column) && BeyondTenthOfAPennyEitherWay(moneyOf(column));
}

// A room deposit is receipted from a penny; a key deposit, as every amount, from a tenth of one.
bool roomDepositReceipted(double amount) { return amount >= 0.01; }

// Entries and their money of one kind.
struct KindTotal {
  std::int64_t entries = 0;
  std::int64_t pence = 0;
};

// The units differ: read, blankDate, olderThanLedgerFrom, noAmount and rowsWithoutResident count
// rows, while entriesWithoutResident and kinds count entries. One row gives from 0 to 3 entries.
struct LedgerFacts {
  std::int64_t read = 0;
  std::int64_t blankDate = 0;
  std::int64_t olderThanLedgerFrom = 0;
  std::int64_t noAmount = 0;
  std::int64_t rowsWithoutResident = 0;
  std::int64_t entriesWithoutResident = 0;
  std::map<std::string, KindTotal, std::less<>> kinds;  // "R", "2", "C", "S", "D" (deposits as given, positive)
};

void readLedgerRows(tables::Database& oldData, const ReconciliationChoices& choices, const ResidentFacts& residents,
                    LedgerFacts& facts) {
  OpenTable ledger(oldData, "APPACC.DB");
  const tables::Field* resident = ledger.field("Reskeyno");
  const tables::Field* date = ledger.field("Date");
  const tables::Field* rent = ledger.field("RentTF");
  const std::array<const tables::Field*, 3> columns{ledger.field("Amount"), ledger.field("CTax"),
                                                    ledger.field("Misc")};
  // Each row's entries go to these kinds: rent or other, council tax, miscellaneous.
  KindTotal* const rentTotal = &facts.kinds["R"];
  // A std::map does not move its elements when others are added, so these pointers stay good for
  // the whole walk and spare a lookup per row.
  KindTotal* const otherTotal = &facts.kinds["2"];
  KindTotal* const ctaxTotal = &facts.kinds["C"];
  KindTotal* const miscTotal = &facts.kinds["S"];
  for (ledger.first(); !ledger.atEnd(); ledger.next()) {
    ++facts.read;
    // Must come before asDateTime below, as date is nullptr when the column is missing.
    if (isBlank(date)) {
      ++facts.blankDate;
      continue;
    }
    // Both sides lose their time of day: with a limit of 45000.5, a row dated 45000.25 is kept
    // because 45000 is not less than 45000. Without a limit every dated row goes on.
    if (choices.ledgerFrom && std::floor(date->asDateTime()) < std::floor(*choices.ledgerFrom)) {
      ++facts.olderThanLedgerFrom;
      continue;
    }
    const bool known = residents.keys.contains(integerOf(resident));
    // Only the first column depends on RentTF, and a blank flag counts as not rent. The order must
    // match that of columns, since both are read with the same index.
    const std::array<KindTotal*, 3> totals{(!isBlank(rent) && rent->asBoolean()) ? rentTotal : otherTotal, ctaxTotal,
                                           miscTotal};
    int entries = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // A rent row with Amount 450.00, CTax 0 and Misc 12.50 gives two entries: 45000 pence under
      // R and 1250 under S.
      if (!makesEntry(columns[i])) continue;
      ++entries;
      KindTotal& total = *totals[i];
      ++total.entries;
      total.pence += pence(moneyOf(columns[i]));
    }
    if (entries == 0) ++facts.noAmount;
    // These entries have already been added to their kinds and stay expected; here they are only
    // counted again, to be compared with the entries under resident key 0.
    if (!known) {
      ++facts.rowsWithoutResident;
      facts.entriesWithoutResident += entries;
    }
  }
}

void readDeposits(tables::Database& oldData, LedgerFacts& facts) {
  if (!tableExists(oldData, "APPRES.DB")) return;
  OpenTable residents(oldData, "APPRES.DB");
  const tables::Field* key = residents.field("KeyNo");
  // Each deposit travels with its own threshold test, because the two differ.
  const std::array<std::pair<const tables::Field*, bool (*)(double)>, 2> deposits{
      {{residents.field("DepositRoom"), roomDepositReceipted},
       {residents.field("DepositKey"), GreaterThanTenthOfAPenny}}};
  for (residents.first(); !residents.atEnd(); residents.next()) {
    for (const auto& [deposit, receipted] : deposits) {
      // An amount of 0.005 is passed over as a room deposit but receipted as a key deposit.
      if (isBlank(deposit) || !receipted(deposit->asFloat())) continue;
      KindTotal& total = facts.kinds["D"];
      ++total.entries;
      total.pence += pence(deposit->asFloat());
      // Only a blank key matters here: any filled KeyNo of this table is itself a resident key, so
      // no lookup is needed.
      if (isBlank(key)) ++facts.entriesWithoutResident;
    }
  }
}

struct EntryFacts {
  std::int64_t entries = 0;
  std::int64_t withoutResident = 0;
  std::map<std::string, KindTotal, std::less<>> kinds;
  std::int64_t howPaidCodeZero = 0;  // counted in the same walk: the ledger is the largest table
};

// The total of an entry's kind, its text looked up as it is held.
KindTotal& totalOf(std::map<std::string, KindTotal, std::less<>>& kinds, const tables::Field* kind) {
  // The usual path finds the kind without copying its text. A kind seen for the first time, or one
  // not held as text, goes through textOf below; a blank kind is totalled under the empty text.
  if (!isBlank(kind) && kind->value().kind() == tables::sql::ValueKind::Text) {
    const std::string& text = kind->value().asText();
    if (const auto found = kinds.find(text); found != kinds.end()) return found->second;
  }
  return kinds[textOf(kind)];
}

EntryFacts readEntries(tables::Database& newData) {
  EntryFacts facts;
  // Without the table every count stays 0, so entries expected from the old data show as not
  // written.
  if (!tableExists(newData, "APPACC.DB")) return facts;
  OpenTable entries(newData, "APPACC.DB");
  const tables::Field* resident = entries.field("Reskeyno");
  const tables::Field* kind = entries.field("AccKind");
  const tables::Field* amount = entries.field("Amount");
  const tables::Field* howPaid = entries.field("HowPaidcode");
  for (entries.first(); !entries.atEnd(); entries.next()) {
    ++facts.entries;
    if (isCodeZero(howPaid)) ++facts.howPaidCodeZero;
    // integerOf reads a blank as 0, so a blank Reskeyno counts here as well.
    if (integerOf(resident) == 0) ++facts.withoutResident;
    KindTotal& total = totalOf(facts.kinds, kind);
    ++total.entries;
    total.pence += pence(moneyOf(amount));
  }
  return facts;
}

}  // namespace

void reconcileLedger(tables::Database& oldData, tables::Database& newData, const ReconciliationChoices& choices,
                     const ResidentFacts& residents, Reconciliation& result) {
  TableReconciliation ledger = tableFrom("APPACC", "APPACC.DB and the deposits of APPRES.DB");
  LedgerFacts old;
  if (tableExists(oldData, "APPACC.DB"))
    readLedgerRows(oldData, choices, residents, old);
  else
    ledger.notes.push_back("no APPACC.DB in the version 2 folder");
  // Runs even when APPACC.DB is missing, since deposits come from the residents table and are
  // expected in the new ledger all the same.
  readDeposits(oldData, old);
  EntryFacts written = readEntries(newData);

  ledger.read = old.read;
  // Expected counts entries, not rows, so it does not follow from read less the rows passed over:
  // 100 rows may give 130 entries and 8 deposit receipts, 138 in all.
  for (const auto& [kind, total] : old.kinds) ledger.expected += total.entries;
  ledger.written = written.entries;
  if (old.blankDate > 0) ledger.passedOver.push_back({"blank ledger date", old.blankDate});
  if (old.olderThanLedgerFrom > 0)
    ledger.passedOver.push_back({"older than the ledger-from date", old.olderThanLedgerFrom});
  if (old.noAmount > 0)
    ledger.passedOver.push_back({"no amount in Amount, CTax or Misc (no entry)", old.noAmount});
  // Only a shortfall gets this line: 120 expected and 117 written give 3.
  if (ledger.written < ledger.expected)
    ledger.passedOver.push_back({"failed conversion (entries not written)", ledger.expected - ledger.written});
  if (old.rowsWithoutResident > 0)
    ledger.notes.push_back(std::to_string(old.rowsWithoutResident) +
                           " rows of residents without a new key (archived or unknown): entries under resident key 0");
  if (written.withoutResident != old.entriesWithoutResident)
    result.warnings.push_back("WARNING APPACC: " + std::to_string(written.withoutResident) +
                              " entries under resident key 0 where the version 2 rows give " +
                              std::to_string(old.entriesWithoutResident));
  // The [] lookup adds a zero total for a kind that never occurred, so a kind absent on both sides
  // compares 0 with 0.
  for (const char* kind : {"R", "2", "C", "S", "D"}) {
    const std::int64_t given = old.kinds[kind].entries;
    const std::int64_t made = written.kinds[kind].entries;
    ledger.notes.push_back("kind " + std::string(kind) + ": " + std::to_string(made) + " entries");
    if (given != made)
      result.warnings.push_back("WARNING APPACC: " + std::to_string(made) + " entries of kind " + kind +
                                " where the version 2 data gives " + std::to_string(given));
  }
  if (written.howPaidCodeZero > 0) ledger.notes.push_back(codeZeroNote(written.howPaidCodeZero, 1));
  // The line is moved away here, so its notes and reasons must all be added before this point.
  result.tables.push_back(std::move(ledger));

  result.money.push_back({"Amount of rent rows", "entries of kind R", old.kinds["R"].pence, written.kinds["R"].pence});
  result.money.push_back({"Amount of other rows", "entries of kind 2", old.kinds["2"].pence, written.kinds["2"].pence});
  result.money.push_back({"CTax", "entries of kind C", old.kinds["C"].pence, written.kinds["C"].pence});
  result.money.push_back({"Misc", "entries of kind S", old.kinds["S"].pence, written.kinds["S"].pence});
  // Deposit receipts are held as negative amounts in version 4, while readDeposits sums them as
  // positive. Turning the sign lets 25000 pence given match -25000 written.
  result.money.push_back({"Deposits", "deposit receipts (kind D, sign turned)", old.kinds["D"].pence,
                          -written.kinds["D"].pence});
}

}  // namespace dorven::app::reconciliation
