// The version 4 ledger: one entry per amount of each version 2 ledger row,
// then a receipt for every room and key deposit.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/Mainmenu.h"
#include "common/Procsfx.h"
#include "common/TenthOfAPenny.h"
#include "tables/StorageFailure.h"

namespace dorven::app {

namespace {

using tables::Variant;

// Without a chosen date every dated row is wanted, and real ledgers hold rows
// mistyped into years before 1900: the first day a table can store selects them.
const DateTime kEarliestStorableDate = EncodeDate(1, 1, 1);

// The positions of an entry's values, counted from 0; 12 to 16 and 20 stay blank.
enum EntryField { ResKeyno = 1, Surname, ResName, UnitId, AccKind, Narrative, AccPeriod = 8, Amount, Date, HowPaidcode };
constexpr int kEntryFields = 21;
constexpr int kFirstFlag = 17;
constexpr int kLastFlag = 19;

ResidentSources residentSourcesOf(tables::Dataset& residents) {
  return {&residents.fieldByName("Surname"), &residents.fieldByName("Title"), &residents.fieldByName("Christ"),
          &residents.fieldByName("Unit_ID")};
}

// Title, one blank, Christ: a single blank for a missing resident.
Variant residentName(const ResidentSources& resident) {
  return Variant::text(resident.title->asString() + " " + resident.christ->asString());
}

// Sets the values of an entry that every kind fills alike; the caller sets
// the kind, narrative, period, amount, date and how-pay code.
void fillEntry(std::vector<std::optional<Variant>>& values, std::int32_t newResKey,
               const ResidentSources& resident) {
  if (values.size() != kEntryFields) {
    values.assign(kEntryFields, Variant());
    values[0] = std::nullopt;  // numbered by the table
    for (int flag = kFirstFlag; flag <= kLastFlag; ++flag) values[flag] = Variant::logical(false);
  }
  values[ResKeyno] = Variant::integer(newResKey);
  values[Surname] = resident.surname->value();
  values[ResName] = residentName(resident);
  values[UnitId] = resident.unitId->value();
}

}  // namespace

void TMain::BuildAppaccTable() {
  accKeyInHand_ = 0;
  resKeyInHand_ = 0;
  int rowsNotConverted = 0;
  int keyDepositsNotReceipted = 0;
  try {
    DoLog("appacc", true);
    Table10.open();
    Table12.open();

    Query5.close();
    Query5.setParamDate("mystartdate", OmitOldTransactionsCheckBox.checked() ? DateTimePicker3.date()
                                                                             : kEarliestStorableDate);
    Query5.open();
    ledgerRow_ = LedgerRowSources{&Query5.fieldByName("Reskeyno"), &Query5.fieldByName("Narrative"),
                                  &Query5.fieldByName("Date"),     &Query5.fieldByName("HowPaid"),
                                  &Table12.fieldByName("PerNightTF"), residentSourcesOf(Table12)};
    const tables::Field& accKey = Query5.fieldByName("ACCKey");
    const tables::Field& rentTF = Query5.fieldByName("RentTF");
    ProgressBar2.setPosition(0);
    ProgressBar2.setMax(static_cast<int>(Query5.recordCount()));
    Query5.first();
    while (!Query5.eof()) {
      // A row that does not convert is passed over, as the old application's
      // data would otherwise stop the conversion; the log names it. A failing
      // storage is no fault of the row and ends the run.
      try {
        accKeyInHand_ = accKey.asInteger();
        PostorNottoAppacc("Amount", "R", rentTF.asBoolean());
        PostorNottoAppacc("Ctax", "C", true);
        PostorNottoAppacc("Misc", "S", true);
      } catch (const std::exception& error) {
        if (tables::isStorageFailure(error)) throw;  // every later row would fail alike
        ++rowsNotConverted;
        Memo1.add("WARNING ledger row ACCKey " + std::to_string(accKeyInHand_) + " not fully converted: " +
                  error.what());
      }
      Query5.next();
      ProgressBar2.setPosition(ProgressBar2.position() + 1);
    }
    accKeyInHand_ = 0;
    ledgerRow_.reset();
    Query5.close();
    ProgressBar2.setPosition(100);
    Table12.close();

    Table6.close();
    Table6.setTableName("appres.db");
    Table6.open();
    ProgressBar2.setPosition(0);
    ProgressBar2.setMax(static_cast<int>(Table6.recordCount()));
    for (Table6.first(); !Table6.eof(); Table6.next()) {
      resKeyInHand_ = Table6.fieldByName("KeyNo").asInteger();
      const tables::Field& deposit = Table6.fieldByName("DepositRoom");
      if (!deposit.isNull() && deposit.asFloat() >= 0.01) appendDepositReceipt(deposit.asFloat());
      ProgressBar2.setPosition(ProgressBar2.position() + 1);
    }

    ProgressBar2.setPosition(0);
    ProgressBar2.setMax(static_cast<int>(Table6.recordCount()));
    Table6.first();
    resKeyInHand_ = 0;
    for (; !Table6.eof(); Table6.next()) {
      resKeyInHand_ = Table6.fieldByName("KeyNo").asInteger();
      try {
        const tables::Field& deposit = Table6.fieldByName("DepositKey");
        if (!deposit.isNull() && GreaterThanTenthOfAPenny(deposit.asFloat()))
          appendDepositReceipt(deposit.asFloat());
      } catch (const std::exception& error) {
        if (tables::isStorageFailure(error)) throw;
        ++keyDepositsNotReceipted;
        Memo1.add("WARNING key deposit of resident " + std::to_string(resKeyInHand_) + " not receipted: " +
                  error.what());
      }
      ProgressBar2.setPosition(ProgressBar2.position() + 1);
    }

    ProgressBar2.setPosition(100);
    Table6.close();
    Table10.close();
  } catch (...) {
    env_.dialogs.showMessage("Acckey " + std::to_string(accKeyInHand_));
    env_.dialogs.showMessage("reskey " + std::to_string(resKeyInHand_));
    throw;
  }
  if (rowsNotConverted + keyDepositsNotReceipted > 0)
    Memo1.add("WARNING appacc: " + std::to_string(rowsNotConverted) + " ledger rows not fully converted, " +
              std::to_string(keyDepositsNotReceipted) + " key deposits not receipted");
  DoLog("appacc", false);
}

void TMain::PostorNottoAppacc(const std::string& ColumnName, const std::string& Kind, bool Charge) {
  const double amount = Query5.fieldByName(ColumnName).asFloat();
  if (!BeyondTenthOfAPennyEitherWay(amount)) return;

  const LedgerRowSources& row = *ledgerRow_;
  const auto newResKey = GetNewKeyno(static_cast<std::int32_t>(row.resKeyNo->asInteger()));
  std::vector<std::optional<Variant>>& values = entryValues_;
  fillEntry(values, newResKey, row.resident);
  values[AccKind] = Variant::text(Charge ? Kind : "2");
  values[Narrative] = row.narrative->isNull() ? Variant() : Variant::text(row.narrative->asString().substr(0, 20));
  values[AccPeriod] = Charge ? Variant::text(row.perNight->asBoolean() ? "N" : "M") : Variant();
  values[Amount] = Variant::floating(RoundToPence(amount));
  values[Date] = row.date->value();
  values[HowPaidcode] = Variant::integer(Getcode(1, row.howPaid->asString()));
  Table10.appendRecord(values);
}

void TMain::appendDepositReceipt(double deposit) {
  std::vector<std::optional<Variant>>& values = entryValues_;
  fillEntry(values, GetNewKeyno(static_cast<std::int32_t>(resKeyInHand_)), residentSourcesOf(Table6));
  values[AccKind] = Variant::text("D");
  values[Narrative] = Variant::text("Deposit receipt");
  values[AccPeriod] = Variant();
  values[Amount] = Variant::floating(-RoundToPence(deposit));
  values[Date] = Table6.fieldByName("DateIn").value();
  values[HowPaidcode] = Variant::integer(Getcode(1, Table6.fieldByName("HowPay").asString()));
  Table10.appendRecord(values);
}

}  // namespace dorven::app
