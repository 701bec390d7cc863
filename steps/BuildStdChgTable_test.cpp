// The standard charges built from a real version 2 residents table.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using app::testing::OldRecord;
using app::testing::StepFixture;

// Checks the standard charges by writing an old residents table, running BuildStdChgTable on a
// prepared window and reading the new charges table back. The helpers build the two ends of that
// path, resident for the input rows and charge for the expected records. Expected records are
// compared in order, so the tests fix the numbering and sequence of the charges as well as their
// values.
engine::Value text(const char* value) { return std::string(value); }
engine::Value money(double value) { return value; }
const engine::Value blank;

class BuildStdChgTableTest : public StepFixture {
 protected:
  // A resident in residence until `out` (blank when not given).
  static OldRecord resident(std::int64_t key, engine::Value out, engine::Value perNight,
                            std::vector<std::pair<const char*, double>> amounts) {
    OldRecord record{{"KeyNo", key}, {"DateOut", std::move(out)}, {"PerNightTF", std::move(perNight)}};
    // Amount fields that are not listed stay out of the record, so one resident can feed some
    // kinds of charge and not others.
    for (const auto& [field, amount] : amounts) record[field] = amount;
    return record;
  }
  // Only the number, name, amount, period, kind and debit frequency vary. The two blanks and the
  // true flag are the same for every charge, as in the appended record.
  static std::vector<engine::Value> charge(std::int64_t number, const char* name, double amount, const char* period,
                                           const char* kind, bool monthStart = true) {
    return {number,
            text(name),
            money(amount),
            blank,
            blank,
            text(period),
            text(monthStart ? "mthly start of the mth" : "mthly end of the mth"),
            text(monthStart ? "MSTA" : "MEND"),
            engine::Value(true),
            text(kind)};
  }
};

// The residents sit on both sides of each limit: leaving on 15 March counts and on 14 March does
// not, 0.001 counts and 0.0009 does not. Residents 1 and 5 share a monthly 12.5, which must give
// one charge.
TEST_F(BuildStdChgTableTest, OneChargePerDistinctAmountAboveATenthOfAPennyForEachKindAndPeriod) {
  const engine::Value monthly(false);
  const engine::Value nightly(true);
  const engine::Value later = day(2017, 1, 1);
  writeOldTable("APPRES",
                {resident(1, day(2016, 3, 15), monthly, {{"ActRntpm", 100.0}, {"SpareRes6", 12.5}}),
                 resident(2, day(2016, 3, 14), monthly, {{"ActRntpm", 999.0}}),  // left the day before
                 resident(3, later, monthly, {{"ActRntpm", 100.001}, {"SpareRes6", 0.0009}, {"SpareRes7", 0.001}}),
                 resident(4, later, monthly, {{"ActRntpm", 0.004}, {"SpareRes7", -5.0}}),
                 resident(5, later, monthly, {{"ActRntpm", 0.0}, {"SpareRes6", 12.5}}),
                 resident(6, blank, monthly, {{"ActRntpm", 777.0}}),  // no departure date
                 resident(7, later, blank, {{"ActRntpm", 666.0}}),    // no per-night flag
                 resident(8, later, nightly, {{"ActRntpm", 25.5}, {"SpareRes7", 2.0}}),
                 resident(9, day(2016, 6, 1), nightly, {{"ActRntpm", 30.125}, {"SpareRes6", 12.5}})});
  app::TMain& main = preparedWindow();
  std::vector<int> bar;
  // Attached after the window is prepared, so that only the positions set by this step are
  // recorded.
  main.ProgressBar2.setObserver([&] { bar.push_back(main.ProgressBar2.position()); });
  main.Memo1.clear();

  main.BuildStdChgTable();

  // The number runs on through all the lists while the sequence in the name starts again at 1 for
  // each, so record 6 is RN1. The nightly 12.5 gets a charge beside the monthly one, because each
  // list has its own query. 30.125 lies halfway between two pennies and comes out as 30.12.
  EXPECT_EQ(newRecords("APPCHGST.DB"), (std::vector<std::vector<engine::Value>>{
                                           charge(1, "Charge RM1", 0.0, "M", "R"),  // 0.004 rounds to nothing
                                           charge(2, "Charge RM2", 100.0, "M", "R"),
                                           charge(3, "Charge RM3", 100.0, "M", "R"),  // 100.001: a charge of its own
                                           charge(4, "Charge CM1", 12.5, "M", "C"),   // 0.0009 is too small
                                           charge(5, "Charge SM1", 0.0, "M", "S"),    // 0.001 counts
                                           charge(6, "Charge RN1", 25.5, "N", "R"),
                                           charge(7, "Charge RN2", 30.12, "N", "R"),
                                           charge(8, "Charge CN1", 12.5, "N", "C"),
                                           charge(9, "Charge SN1", 2.0, "N", "S"),
                                       }));
  // The leading 0 is the reset before the first list; each later value is set once its list is
  // done.
  EXPECT_EQ(bar, (std::vector<int>{0, 30, 40, 50, 60, 70, 100}));
  EXPECT_EQ(main.Memo1.lines(), (std::vector<std::string>{"Started AppChgSt 14:03:27", "Finished AppChgSt 14:03:27"}));
  EXPECT_FALSE(main.Table8.active());
  EXPECT_FALSE(main.Query1.active());
}

TEST_F(BuildStdChgTableTest, EndOfMonthChargesAndKindsWithoutAmounts) {
  writeOldTable("APPRES", {resident(1, day(2016, 12, 31), engine::Value(false), {{"SpareRes7", 45.0}})});
  // The choice is made before the window is prepared, so that the run settings can take it up;
  // charge with monthStart false expects the matching MEND texts.
  window().RadioGroup1.setItemIndex(1);
  app::TMain& main = preparedWindow();
  main.BuildStdChgTable();
  // The five lists that find no amount leave no record and no gap: the single charge is still
  // number 1.
  EXPECT_EQ(newRecords("APPCHGST.DB"),
            (std::vector<std::vector<engine::Value>>{charge(1, "Charge SM1", 45.0, "M", "S", false)}));
}

TEST_F(BuildStdChgTableTest, TheStartDateComesFromTheRunSettings) {
  writeOldTable("APPRES", {resident(1, day(2016, 3, 31), engine::Value(false), {{"ActRntpm", 80.0}})});
  window().DateTimePicker1.setDate(EncodeDate(2016, 4, 1));
  app::TMain& main = preparedWindow();
  main.BuildStdChgTable();
  // The resident leaves on 31 March, one day before the chosen start. A start of 15 March, as in
  // the first test, would have let the 80.0 through.
  EXPECT_TRUE(newRecords("APPCHGST.DB").empty());
}

}  // namespace
}  // namespace dorven::steps
