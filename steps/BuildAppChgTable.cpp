// The resident charges: up to three per resident, each with its standard
// charge and the date of its next debit.

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "app/Mainmenu.h"
#include "common/Procsfx.h"
#include "common/TenthOfAPenny.h"

namespace dorven::app {

namespace {

using tables::Variant;

// Dates are compared as whole days, whatever time of day they carry.
DateTime wholeDay(DateTime date) { return std::trunc(date); }

std::string amountText(double amount) {
  std::ostringstream text;
  text << amount;
  return text.str();
}

}  // namespace

void TMain::BuildAppChgTable() {
  DoLog("AppChg", true);
  Query3.close();
  Query3.setParamDate("mystartdate", RunSettings.QueryStartDate);
  Query3.open();
  Query3.first();
  ProgressBar2.setPosition(0);
  ProgressBar2.setMax(static_cast<int>(Query3.recordCount()));

  Table9.open();
  Table8.open();
  collectStandardChargeNumbers();
  while (!Query3.eof()) {
    PostanAppchgRecordforThisField("ActRntpm", "R");
    PostanAppchgRecordforThisField("SpareRes6", "C");
    PostanAppchgRecordforThisField("SpareRes7", "S");
    Query3.next();
    ProgressBar2.setPosition(ProgressBar2.position() + 1);
  }
  Table8.close();
  Table9.close();
  chgNoOfAmount_.clear();
  ProgressBar2.setPosition(100);
  DoLog("AppChg", false);
}

// One pass over the standard charges instead of a search from the first per
// charge: the earliest charge of each rounded amount in table order wins, as
// the search from the first would find it.
void TMain::collectStandardChargeNumbers() {
  chgNoOfAmount_.clear();
  for (Table8.first(); !Table8.eof(); Table8.next())
    chgNoOfAmount_.emplace_back(RoundToPence(Table8.fieldByName("ChgAmtOld").asFloat()),
                                Table8.fieldByName("ChgNo").asInteger());
  std::stable_sort(chgNoOfAmount_.begin(), chgNoOfAmount_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TMain::PostanAppchgRecordforThisField(const std::string& FieldName, const std::string& Kind) {
  const double amount = Query3.fieldByName(FieldName).asFloat();
  if (!GreaterThanTenthOfAPenny(amount)) return;

  const double rounded = RoundToPence(amount);
  const auto match = std::lower_bound(chgNoOfAmount_.begin(), chgNoOfAmount_.end(), rounded,
                                      [](const auto& entry, double value) { return entry.first < value; });
  Variant chgNo;
  const std::int64_t oldKey = Query3.fieldByName("keyno").asInteger();
  if (match != chgNoOfAmount_.end() && match->first == rounded) {
    chgNo = Variant::text(std::to_string(match->second));
  } else {
    // A wrong number would charge the resident another amount; a blank one
    // is visible in the application and can be set there.
    Memo1.add("WARNING resident " + std::to_string(oldKey) + ": no standard charge of " + amountText(amount) +
              " (kind " + Kind + "), charge posted without a standard charge number");
  }

  const Variant startOfNextPeriod = Query3.fieldByName("StartofNextPeriod").value();
  Table9.appendRecord({std::nullopt,
                       Variant::integer(GetNewKeyno(static_cast<std::int32_t>(oldKey))),
                       Query3.fieldByName("unit_id").value(),
                       Variant(),
                       Variant(),
                       chgNo,
                       Query3.fieldByName("howpaycode").value(),
                       Variant(),
                       Variant::text(Kind),
                       Variant(),
                       Variant(),
                       Query3.fieldByName("DateofNextCharge").value(),
                       startOfNextPeriod,
                       startOfNextPeriod,
                       Variant(),
                       Variant::logical(false),
                       Variant::text(RunSettings.DebitFrequencyCode)});
  if (wholeDay(Query3.fieldByName("StartofNextPeriod").asDateTime()) > wholeDay(RunSettings.LedgerStartDate)) {
    Table9.edit();
    Table9.fieldByName("chgappliesfrom").clear();
    Table9.post();
  }
}

void TMain::Query3CalcFields(tables::Dataset& DataSet) {
  const tables::Field& howPay = DataSet.fieldByName("howpay");
  if (!howPay.isNull()) DataSet.fieldByName("howpaycode").setValue(Variant::integer(Getcode(1, howPay.asString())));

  const DateTime ledgerStart = wholeDay(RunSettings.LedgerStartDate);
  const DateTime dateIn = wholeDay(DataSet.fieldByName("datein").asDateTime());
  DateTime startOfNextPeriod = ledgerStart;
  DateTime dateOfNextCharge = RunSettings.DebitOnFirst ? ledgerStart : wholeDay(RunSettings.LedgerStartMonthEnd);
  if (dateIn > ledgerStart) {
    startOfNextPeriod = dateIn;
    dateOfNextCharge = RunSettings.DebitOnFirst ? dateIn : LastDayOfMonth(dateIn);
  }
  const DateTime dateOut = wholeDay(DataSet.fieldByName("dateout").asDateTime());
  if (dateOfNextCharge > dateOut) dateOfNextCharge = dateOut + 1;

  DataSet.fieldByName("StartofNextPeriod").setValue(Variant::date(startOfNextPeriod));
  DataSet.fieldByName("DateofNextCharge").setValue(Variant::date(dateOfNextCharge));
}

}  // namespace dorven::app
