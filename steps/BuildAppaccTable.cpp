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

// Title, one blank, Christ: a single blank for a missing resident.
Variant residentName(tables::Dataset& residents) {
  return Variant::text(residents.fieldByName("Title").asString() + " " + residents.fieldByName("Christ").asString());
}

// The 21 values of an entry with the fields every kind fills alike; the
// caller sets the kind, narrative, period, amount, date and how-pay code.
std::vector<std::optional<Variant>> entryFor(std::int32_t newResKey, tables::Dataset& residents) {
  std::vector<std::optional<Variant>> values(kEntryFields, Variant());
  values[0] = std::nullopt;  // numbered by the table
  values[ResKeyno] = Variant::integer(newResKey);
  values[Surname] = residents.fieldByName("Surname").value();
  values[ResName] = residentName(residents);
  values[UnitId] = residents.fieldByName("Unit_ID").value();
  for (int flag = kFirstFlag; flag <= kLastFlag; ++flag) values[flag] = Variant::logical(false);
  return values;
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
    ProgressBar2.setPosition(0);
    ProgressBar2.setMax(static_cast<int>(Query5.recordCount()));
    Query5.first();
    while (!Query5.eof()) {
      // A row that does not convert is passed over, as the old application's
      // data would otherwise stop the conversion; the log names it. A failing
      // storage is no fault of the row and ends the run.
      try {
        accKeyInHand_ = Query5.fieldByName("ACCKey").asInteger();
        PostorNottoAppacc("Amount", "R", Query5.fieldByName("RentTF").asBoolean());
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

  const auto newResKey = GetNewKeyno(static_cast<std::int32_t>(Query5.fieldByName("Reskeyno").asInteger()));
  std::vector<std::optional<Variant>> values = entryFor(newResKey, Table12);
  values[AccKind] = Variant::text(Charge ? Kind : "2");
  const tables::Field& narrative = Query5.fieldByName("Narrative");
  values[Narrative] = narrative.isNull() ? Variant() : Variant::text(narrative.asString().substr(0, 20));
  if (Charge) values[AccPeriod] = Variant::text(Table12.fieldByName("PerNightTF").asBoolean() ? "N" : "M");
  values[Amount] = Variant::floating(RoundToPence(amount));
  values[Date] = Query5.fieldByName("Date").value();
  values[HowPaidcode] = Variant::integer(Getcode(1, Query5.fieldByName("HowPaid").asString()));
  Table10.appendRecord(values);
}

void TMain::appendDepositReceipt(double deposit) {
  std::vector<std::optional<Variant>> values =
      entryFor(GetNewKeyno(static_cast<std::int32_t>(resKeyInHand_)), Table6);
  values[AccKind] = Variant::text("D");
  values[Narrative] = Variant::text("Deposit receipt");
  values[Amount] = Variant::floating(-RoundToPence(deposit));
  values[Date] = Table6.fieldByName("DateIn").value();
  values[HowPaidcode] = Variant::integer(Getcode(1, Table6.fieldByName("HowPay").asString()));
  Table10.appendRecord(values);
}

}  // namespace dorven::app
