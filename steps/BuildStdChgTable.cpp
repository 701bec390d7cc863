// The standard charges: one per distinct amount of each kind and period.

#include "app/Mainmenu.h"
#include "common/Procsfx.h"
#include "common/TenthOfAPenny.h"

namespace dorven::app {

namespace {

// Builds the standard charges from the residents whose dateout falls on or after the run's start
// date. BuildStdChgTable walks the six rows below and hands each to GetStdRentDatafromAppres,
// which queries the distinct amounts and appends a record for each one kept. The row order is
// therefore also the order of the charges in the table, and the progress values climb with it.
struct ChargeList {
  const char* amountField;
  const char* perNight;
  const char* kind;
  const char* period;
  int progressAfter;
};

constexpr ChargeList kChargeLists[] = {
    {"ActRntpm", "False", "R", "M", 30},  {"SpareRes6", "False", "C", "M", 40}, {"SpareRes7", "False", "S", "M", 50},
    {"ActRntpm", "True", "R", "N", 60},   {"SpareRes6", "True", "C", "N", 70},  {"SpareRes7", "True", "S", "N", 100},
};

}  // namespace

void TMain::BuildStdChgTable() {
  DoLog("AppChgSt", true);
  ProgressBar2.setPosition(0);
  for (const ChargeList& list : kChargeLists) {
    GetStdRentDatafromAppres(list.amountField, list.perNight, list.kind, list.period);
    ProgressBar2.setPosition(list.progressAfter);
  }
  DoLog("AppChgSt", false);
}

void TMain::GetStdRentDatafromAppres(const std::string& AmountField, const std::string& PerNight,
                                     const std::string& Kind, const std::string& Period) {
  using tables::Variant;
  Query1.close();
  Query1.clearSql();
  // Amounts are distinct as stored, before rounding: 100.0 and 100.001 give two charges of 100.00.
  // A blank dateout fails the comparison, so that resident adds nothing.
  Query1.addSqlLine("select distinct " + AmountField + " from appres where dateout >= :MyStartDate");
  Query1.addSqlLine("and PerNightTF = \"" + PerNight + "\"");
  Query1.setParamDate("MyStartDate", RunSettings.QueryStartDate);
  Query1.open();
  Query1.first();
  Table8.open();
  int sequence = 1;
  const tables::Field& amountColumn = Query1.fieldByName(AmountField);
  for (; !Query1.eof(); Query1.next()) {
    const double amount = amountColumn.asFloat();
    // The test sees the unrounded amount, so 0.004 is kept and stored as 0.00. A skipped amount
    // uses up no sequence number, which keeps the names RM1, RM2 and so on without gaps.
    if (!GreaterThanTenthOfAPenny(amount)) continue;
    Table8.appendRecord({std::nullopt, Variant::text("Charge " + Kind + Period + std::to_string(sequence)),
                         Variant::floating(RoundToPence(amount)), Variant(), Variant(), Variant::text(Period),
                         Variant::text(RunSettings.DebitFrequencyText), Variant::text(RunSettings.DebitFrequencyCode),
                         Variant::logical(true), Variant::text(Kind)});
    ++sequence;
  }
  Table8.close();
  Query1.close();
}

}  // namespace dorven::app
