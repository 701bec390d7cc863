// The resident charges step over real version 2 residents and version 4
// templates: the values of each charge, the dates of the next debit under
// both debit choices, and the match of amounts to standard charges.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using engine::Value;
using tables::Variant;
using app::testing::OldRecord;
using app::testing::StepFixture;
using ::testing::Contains;
using ::testing::HasSubstr;

// Stands for a field without a value, both in the residents written for a test and in the charges
// expected back.
const Value kBlank{};

// APPCHG positions, counted from 0.
enum ChargeField { ResKeyno = 1, UnitId, ChgNo = 5, HowPaycode, ChgKind = 8, DateofNextCharge = 11, StartofPeriod,
                   // Positions 12 and 13 are posted with the same start date; BuildAppChgTable
                   // then clears 13 alone when that date is after the ledger start.
                   ChgAppliesFrom };

// Prepares the tables the step looks things up in and reads the posted charges back by unit. A
// test writes its APPRES residents first, then calls prepared(), then runs BuildAppChgTable().
class AppChgTest : public StepFixture {
 protected:
  // The window after the earlier steps would have run: the version 4
  // residents (their old keys in OldKeyno), the standard charges in table
  // order and the how-pay items given.
  app::TMain& prepared(bool debitOnFirst, const std::vector<std::int64_t>& newResidentsOldKeys,
                       const std::vector<double>& standardCharges, const std::vector<std::string>& howPayItems = {}) {
    // Item 0 selects debits on the first and item 1 debits at month end, which the charges show as
    // MSTA or MEND in their last field.
    window().RadioGroup1.setItemIndex(debitOnFirst ? 0 : 1);
    app::TMain& main = preparedWindow();
    main.Table7.open();
    for (const std::int64_t oldKey : newResidentsOldKeys) {
      // Only position 24, the old key, is filled; the new key comes from the order of appending.
      // Old keys 5, 17 and 18 therefore become residents 1, 2 and 3.
      std::vector<std::optional<Variant>> values(25);
      values[24] = Variant::integer(oldKey);
      main.Table7.appendRecord(values);
    }
    main.Table7.close();
    main.Table8.open();
    // The charge number is left to the table as well, so an amount's place in the list, counted
    // from 1, is the ChgNo a test expects.
    for (const double amount : standardCharges)
      main.Table8.appendRecord({std::nullopt, Variant::text("Charge"), Variant::floating(amount)});
    main.Table8.close();
    main.Table1.open();
    // The leading 1 is the group that Query3CalcFields passes to Getcode, and an item's place in
    // the list is the code expected for it.
    for (const std::string& item : howPayItems) main.Table1.appendRecord({Variant::integer(1), Variant::text(item)});
    main.Table1.close();
    // Drops whatever the preparation logged, so tests can compare or count the lines of
    // BuildAppChgTable alone.
    main.Memo1.clear();
    return main;
  }

  // The charges by the unit that names each case.
  std::map<std::string, std::vector<std::vector<Value>>> chargesByUnit() const {
    std::map<std::string, std::vector<std::vector<Value>>> byUnit;
    // std::get throws on a blank unit, so this suits only tests whose residents all have a
    // UNIT_ID. Charges of one unit stay in posting order.
    for (auto& record : newRecords("APPCHG.DB")) byUnit[std::get<std::string>(record[UnitId])].push_back(record);
    return byUnit;
  }
};

TEST_F(AppChgTest, EveryValueOfEachChargeInOrderRentCouncilTaxServiceCharge) {
  writeOldTable("APPRES", {{{"KeyNo", std::int64_t{17}},
                            {"UNIT_ID", std::string("A1")},
                            {"DateIn", day(2010, 1, 1)},
                            {"DateOut", day(2016, 6, 30)},
                            {"ActRntpm", 450.0},
                            {"SpareRes6", 80.0},
                            {"SpareRes7", 12.5},
                            {"HowPay", std::string("STANDING ORDER")}},
                           {{"KeyNo", std::int64_t{18}},
                            {"UNIT_ID", std::string("B2")},
                            {"DateIn", day(2016, 3, 20)},
                            {"DateOut", day(2016, 6, 30)},
                            {"ActRntpm", 80.0},
                            {"HowPay", std::string("Cash")}},
                           {{"KeyNo", std::int64_t{19}}, {"DateOut", day(2016, 4, 1)}, {"SpareRes7", 12.5}}});
  // Resident 19 is left out of the new residents on purpose, to get key 0. The how-pay text
  // STANDING ORDER has to find Standing Order, code 2, despite its case.
  app::TMain& main = prepared(false, {5, 17, 18}, {12.5, 450.0, 80.0}, {"Cash", "Standing Order"});

  main.BuildAppChgTable();

  const Value start = day(2016, 3, 15);
  const Value monthEnd = day(2016, 3, 31);
  // Resident 17 gives three charges in the order R, C, S: 450.00 is standard charge 2, 80.00 is 3
  // and 12.50 is 1. The other two residents have one amount each, hence five records.
  const std::vector<std::vector<Value>> expected = {
      {std::int64_t{1}, std::int64_t{2}, std::string("A1"), kBlank, kBlank, std::string("2"), std::int64_t{2}, kBlank,
       std::string("R"), kBlank, kBlank, monthEnd, start, start, kBlank, false, std::string("MEND")},
      {std::int64_t{2}, std::int64_t{2}, std::string("A1"), kBlank, kBlank, std::string("3"), std::int64_t{2}, kBlank,
       std::string("C"), kBlank, kBlank, monthEnd, start, start, kBlank, false, std::string("MEND")},
      {std::int64_t{3}, std::int64_t{2}, std::string("A1"), kBlank, kBlank, std::string("1"), std::int64_t{2}, kBlank,
       std::string("S"), kBlank, kBlank, monthEnd, start, start, kBlank, false, std::string("MEND")},
      // Arrives after the start: charged from arrival, no applies-from date;
      // 80.00 takes the first standard charge of that amount.
      {std::int64_t{4}, std::int64_t{3}, std::string("B2"), kBlank, kBlank, std::string("3"), std::int64_t{1}, kBlank,
       std::string("R"), kBlank, kBlank, monthEnd, day(2016, 3, 20), kBlank, kBlank, false, std::string("MEND")},
      // Unknown to the version 4 residents: key 0; no how-pay text: blank code.
      {std::int64_t{5}, std::int64_t{0}, kBlank, kBlank, kBlank, std::string("1"), kBlank, kBlank, std::string("S"),
       kBlank, kBlank, monthEnd, start, start, kBlank, false, std::string("MEND")},
  };
  EXPECT_EQ(newRecords("APPCHG.DB"), expected);
  // Comparing the whole log also proves that no amount went unmatched, since that would add a
  // WARNING line. The exact times rely on the fixture's clock standing still.
  EXPECT_EQ(main.Memo1.lines(), (std::vector<std::string>{"Started AppChg 14:03:27", "Finished AppChg 14:03:27"}));
  // The maximum is the number of residents, 3 here, while the step ends with setPosition(100), so
  // the bar has to stop at its maximum.
  EXPECT_EQ(main.ProgressBar2.position(), main.ProgressBar2.max());
  EXPECT_FALSE(main.Table9.active());
  EXPECT_FALSE(main.Table8.active());
}

// One resident's stay and the dates expected from it under both debit choices. appliesFromBlank is
// true exactly where the start of the period is later than the ledger start.
struct DateCase {
  const char* unit;
  Value dateIn;
  Value dateOut;
  Value startOfPeriod;
  Value nextOnFirst;
  Value nextAtMonthEnd;
  bool appliesFromBlank;
};

// The parameter is debitOnFirst, so each case runs once per debit choice.
class AppChgDatesTest : public AppChgTest, public ::testing::WithParamInterface<bool> {};

// Ledger start 15/03/2016 throughout.
TEST_P(AppChgDatesTest, NextChargeAndStartOfPeriodFollowArrivalDebitDayAndDeparture) {
  const bool debitOnFirst = GetParam();
  // A next debit later than the departure moves to the day after it: "leaves" goes out on 20
  // March, so 31 March becomes 21 March, while a debit on 15 March stays. In "leavesonstart" the
  // debit on the 15th equals the departure and is kept; only the month end moves, to the 16th.
  const std::vector<DateCase> cases = {
      {"long", day(2010, 1, 1), day(2016, 6, 30), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 31), false},
      {"onstart", day(2016, 3, 15), day(2016, 6, 30), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 31), false},
      {"arrives", day(2016, 3, 20), day(2016, 6, 30), day(2016, 3, 20), day(2016, 3, 20), day(2016, 3, 31), true},
      {"nextmonth", day(2016, 4, 2), day(2016, 6, 30), day(2016, 4, 2), day(2016, 4, 2), day(2016, 4, 30), true},
      {"leaves", day(2010, 1, 1), day(2016, 3, 20), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 21), false},
      {"leavesonstart", day(2010, 1, 1), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 16),
       false},
      {"shortstay", day(2016, 3, 20), day(2016, 3, 25), day(2016, 3, 20), day(2016, 3, 20), day(2016, 3, 26), true},
      {"noarrival", kBlank, day(2016, 6, 30), day(2016, 3, 15), day(2016, 3, 15), day(2016, 3, 31), false},
  };
  std::vector<OldRecord> residents;
  for (const DateCase& c : cases)
    residents.push_back({{"UNIT_ID", std::string(c.unit)}, {"DateIn", c.dateIn}, {"DateOut", c.dateOut},
                         {"ActRntpm", 100.0}});
  // Leaves one day before the ledger start, the nearest date that must be excluded;
  // "leavesonstart" is the nearest that must be included.
  residents.push_back({{"UNIT_ID", std::string("leftbefore")}, {"DateIn", day(2010, 1, 1)},
                       {"DateOut", day(2016, 3, 14)}, {"ActRntpm", 100.0}});
  residents.push_back({{"UNIT_ID", std::string("nodeparture")}, {"DateIn", day(2010, 1, 1)}, {"ActRntpm", 100.0}});
  writeOldTable("APPRES", residents);
  prepared(debitOnFirst, {}, {100.0}).BuildAppChgTable();

  const auto byUnit = chargesByUnit();
  // The loop below looks up expected units only, so this count is what catches a charge for either
  // of the two extra residents.
  EXPECT_EQ(byUnit.size(), cases.size()) << "residents who left before the start or never leave are not selected";
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.unit);
    // Has to be an ASSERT, as the at() calls below would throw for a unit without charges.
    ASSERT_EQ(byUnit.count(c.unit), 1u);
    const std::vector<Value>& charge = byUnit.at(c.unit).at(0);
    EXPECT_EQ(charge[StartofPeriod], c.startOfPeriod);
    EXPECT_EQ(charge[DateofNextCharge], debitOnFirst ? c.nextOnFirst : c.nextAtMonthEnd);
    EXPECT_EQ(charge[ChgAppliesFrom], c.appliesFromBlank ? kBlank : c.startOfPeriod);
    EXPECT_EQ(charge.back(), Value(std::string(debitOnFirst ? "MSTA" : "MEND")));
  }
}

// The generated names become part of the test names, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(DebitChoices, AppChgDatesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnTheFirst" : "AtMonthEnd"; });

TEST_F(AppChgTest, AmountsFromATenthOfAPennyMatchTheFirstStandardChargeOfTheirRoundedAmount) {
  struct AmountCase {
    const char* unit;
    Value rent;
    Value councilTax;
    // In posting order; an empty list means the resident must get no charge at all.
    std::vector<std::pair<std::string, Value>> charges;  // kind, ChgNo
  };
  // Standard charges in table order: 1 rent 12.50, 2 council tax 12.50, 3 100.00, 4 0.01, 5 300.00.
  const std::vector<AmountCase> cases = {
      {"ctaxtakesrent", 300.0, 12.5, {{"R", std::string("5")}, {"C", std::string("1")}}},
      {"rounded", 100.004, kBlank, {{"R", std::string("3")}}},
      {"roundsup", 0.009, kBlank, {{"R", std::string("4")}}},
      {"penny", 0.01, kBlank, {{"R", std::string("4")}}},
      {"tenthpenny", 0.001, kBlank, {{"R", kBlank}}},
      {"belowtenth", 0.0009, 0.0, {}},
      {"negative", -100.0, -12.5, {}},
      {"unmatched", 77.77, kBlank, {{"R", kBlank}}},
  };
  std::vector<OldRecord> residents;
  // Keys follow the order of the cases, which makes "tenthpenny" resident 5 and "unmatched"
  // resident 8 in the warnings checked below. Inserting a case before them shifts those numbers.
  std::int64_t key = 1;
  for (const AmountCase& c : cases)
    residents.push_back({{"KeyNo", key++}, {"UNIT_ID", std::string(c.unit)}, {"DateIn", day(2010, 1, 1)},
                         {"DateOut", day(2016, 6, 30)}, {"ActRntpm", c.rent}, {"SpareRes6", c.councilTax}});
  writeOldTable("APPRES", residents);
  app::TMain& main = prepared(true, {}, {12.5, 12.5, 100.0, 0.01, 300.0});

  main.BuildAppChgTable();

  // Not const, because operator[] below adds an empty list for units without charges, such as
  // "negative", and that equals their expected empty list.
  auto byUnit = chargesByUnit();
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.unit);
    std::vector<std::pair<std::string, Value>> found;
    for (const auto& charge : byUnit[c.unit]) found.emplace_back(std::get<std::string>(charge[ChgKind]), charge[ChgNo]);
    EXPECT_EQ(found, c.charges);
  }
  const auto& log = main.Memo1.lines();
  EXPECT_THAT(log, Contains(AllOf(HasSubstr("WARNING"), HasSubstr("resident 8:"), HasSubstr("77.77"))));
  // The warning shows the amount as entered; the rounded one would read 0 and not help to find the
  // resident's charge.
  EXPECT_THAT(log, Contains(AllOf(HasSubstr("WARNING"), HasSubstr("resident 5:"), HasSubstr("0.001"))));
  // Exactly two, so neither matched amounts nor those too small to post may warn. rfind with
  // position 0 tests whether the line starts with the word.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("WARNING", 0) == 0; }),
            2);
}

}  // namespace
}  // namespace dorven::steps
