// The ledger step over a real version 2 ledger, restructured as the run does
// it, and real version 4 templates: the entries of each kind value by value,
// the thresholds, the ledger-from date, and what a failing entry does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/testing/StepFixture.h"
#include "engine/TableCreation.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::steps {
namespace {

using engine::Value;
using tables::Variant;
using app::testing::OldRecord;
using app::testing::StepFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A Value that holds nothing, which is how an unset field reads back; given as an amount, date or
// deposit it leaves that field of the old row blank.
const Value kBlank{};

// APPACC positions, counted from 0.
enum EntryField { Surname = 2, AccKind = 5, Narrative, Amount = 9 };

// The 21 values of an entry as the table holds them.
std::vector<Value> entry(std::int64_t accKey, std::int64_t resKey, Value surname, std::string name, Value unit,
                         std::string kind, Value narrative, Value period, double amount, Value date,
                         std::int64_t howPaidCode) {
  // Positions 7, 12 to 16 and 20 stay blank and the flags at 17 to 19 are false, as fillEntry sets
  // them. Whole records are compared with this, so a value that slips by one position shows up
  // even where no test names that field.
  return {accKey, resKey, std::move(surname), std::move(name), std::move(unit), std::move(kind), std::move(narrative),
          kBlank, std::move(period), amount, std::move(date), howPaidCode, kBlank, kBlank, kBlank, kBlank, kBlank,
          false, false, false, kBlank};
}

// Gives a test the old tables and the results of earlier steps that BuildAppaccTable reads, then
// helpers to pick out the entries and memo lines it leaves. A test calls prepared() before the
// step, since the step looks up new resident keys and how-pay codes that must already be there.
class AppaccTest : public StepFixture {
 protected:
  // Writes the version 2 residents and ledger, prepares the window, gives the
  // old tables the columns the run adds before the steps (CTax and Misc of a
  // ledger row are taken from its record here), and fills the version 4
  // residents (their old keys) and how-pay items that earlier steps make.
  app::TMain& prepared(const std::vector<OldRecord>& residents, std::vector<OldRecord> ledger,
                       const std::vector<std::int64_t>& newResidentsOldKeys = {},
                       const std::vector<std::string>& howPayItems = {}) {
    // Keyed by ACCKey, because the values leave their records before the old table is written and
    // have to find the same row again afterwards.
    std::map<std::int64_t, OldRecord> addedColumns;
    for (OldRecord& row : ledger) {
      for (const char* column : {"CTax", "Misc"}) {
        if (auto found = row.find(column); found != row.end()) {
          // The key must be present and a 64-bit integer: at() throws when a row with CTax or Misc
          // has no ACCKey, and get() throws when it has another type.
          addedColumns[std::get<std::int64_t>(row.at("ACCKey"))][column] = found->second;
          row.erase(found);
        }
      }
    }
    writeOldTable("APPRES", residents);
    writeOldTable("APPACC", ledger);
    app::TMain& main = preparedWindow();
    // Both columns have to exist before the loop below sets them by name, and the step reads both
    // from every ledger row it visits.
    main.AddFieldtoTable("APPACC.DB", "CTax", "Money", 0, true);
    main.AddFieldtoTable("APPACC.DB", "Misc", "Money", 0, true);
    main.ChangeAFieldTypetoLongInteger("APPACC.DB", "Reskeyno");
    main.AddFieldtoTable("Appres.db", "CTaxExempt", "character", 1, true);

    tables::Table oldLedger(main.Database1, "APPACC.DB");
    oldLedger.open();
    for (oldLedger.first(); !oldLedger.eof(); oldLedger.next()) {
      const auto columns = addedColumns.find(oldLedger.fieldByName("ACCKey").asInteger());
      if (columns == addedColumns.end()) continue;
      oldLedger.edit();
      // Added amounts must be written as doubles in the test data, such as 80.0; a Value of any
      // other type, kBlank included, makes std::get throw here.
      for (const auto& [column, value] : columns->second)
        oldLedger.fieldByName(column).setValue(Variant::floating(std::get<double>(value)));
      oldLedger.post();
    }
    oldLedger.close();

    main.Table7.open();
    for (const std::int64_t oldKey : newResidentsOldKeys) {
      // Only the old key at position 24 is given, the place where the residents step puts KeyNo.
      // The table numbers the rows as they are appended, so {18, 17} turns old key 18 into new key
      // 1 and old key 17 into new key 2.
      std::vector<std::optional<Variant>> values(25);
      values[24] = Variant::integer(oldKey);
      main.Table7.appendRecord(values);
    }
    main.Table7.close();
    main.Table1.open();
    // Type 1 is the list the step asks for when it codes HowPaid and HowPay. Codes follow the
    // order given here: with {"Cash", "Standing Order"} cash is 1 and a standing order 2.
    for (const std::string& item : howPayItems) main.Table1.appendRecord({Variant::integer(1), Variant::text(item)});
    main.Table1.close();
    // Drops what the preparation logged, so that a test can compare the memo with the step's own
    // lines.
    main.Memo1.clear();
    return main;
  }

  // A plain ledger row of `amount`, named by its narrative.
  static OldRecord plainRow(std::int64_t accKey, const char* narrative, Value amount, Value date = day(2016, 4, 1)) {
    // RentTF false makes the Amount post as kind "2", whatever its sign. HowPaid is left out, and
    // CTax and Misc are blank unless a test adds them, so a row gives at most one entry by
    // default.
    return {{"ACCKey", accKey}, {"Reskeyno", std::int64_t{1}}, {"Amount", std::move(amount)},
            {"Date", std::move(date)}, {"Narrative", std::string(narrative)}, {"RentTF", false}};
  }

  // The narratives of the entries of one kind, in table order.
  std::vector<std::string> narrativesOfKind(const std::string& kind) const {
    // Each entry of the kind asked for must have a narrative: a blank one holds no string and
    // std::get throws.
    std::vector<std::string> found;
    for (const auto& record : newRecords("APPACC.DB"))
      if (std::get<std::string>(record[AccKind]) == kind) found.push_back(std::get<std::string>(record[Narrative]));
    return found;
  }

  // rfind with position 0 matches at the start of the line only, so a line that merely mentions
  // the word further on is not counted.
  static std::vector<std::string> warnings(const app::TMain& main) {
    std::vector<std::string> found;
    for (const std::string& line : main.Memo1.lines())
      if (line.rfind("WARNING", 0) == 0) found.push_back(line);
    return found;
  }
};

TEST_F(AppaccTest, ChargePlainAndDepositEntriesWithAllTheirValues) {
  // The residents' new keys are 2 for 17 and 1 for 18. Jones's room deposit of 0.009 lies below
  // the 0.01 limit and gives no receipt, while the key deposit of 10.004 is rounded to 10.00 and
  // posted as -10.0.
  const std::vector<OldRecord> residents = {
      {{"KeyNo", std::int64_t{17}}, {"Surname", std::string("Smith")}, {"Title", std::string("Mr")},
       {"Christ", std::string("John")}, {"UNIT_ID", std::string("A1")}, {"DateIn", day(2010, 1, 1)},
       {"DateOut", day(2016, 6, 30)}, {"HowPay", std::string("cash")}, {"DepositRoom", 200.0},
       {"DepositKey", 5.0}, {"PerNightTF", false}},
      // Long gone, yet still in the residents table: its deposits are receipted.
      {{"KeyNo", std::int64_t{18}}, {"Surname", std::string("Jones")}, {"Title", std::string("Ms")},
       {"Christ", std::string("Ann")}, {"UNIT_ID", std::string("B2")}, {"DateIn", day(2004, 9, 1)},
       {"DateOut", day(2005, 6, 30)}, {"DepositRoom", 0.009}, {"DepositKey", 10.004}, {"PerNightTF", true}},
  };
  // Row 1 gives two entries, R from Amount and C from CTax; row 3 gives R and S. The narrative of
  // row 1 is cut to its first 20 characters, "Rent April 2016 flat". HowPaid "STANDING ORDER"
  // still finds "Standing Order", so case does not matter.
  const std::vector<OldRecord> ledger = {
      {{"ACCKey", std::int64_t{1}}, {"Reskeyno", std::int64_t{17}}, {"Amount", 400.0}, {"RentTF", true},
       {"CTax", 80.0}, {"Date", day(2016, 4, 1)}, {"Narrative", std::string("Rent April 2016 flat A1 Smith.")},
       {"HowPaid", std::string("STANDING ORDER")}},
      {{"ACCKey", std::int64_t{2}}, {"Reskeyno", std::int64_t{17}}, {"Amount", 25.0}, {"RentTF", false},
       {"Date", day(2016, 4, 5)}, {"Narrative", std::string("Cheque")}, {"HowPaid", std::string("Cash")}},
      // The resident is missing from the version 2 residents table.
      {{"ACCKey", std::int64_t{3}}, {"Reskeyno", std::int64_t{99}}, {"Amount", -50.0}, {"RentTF", true},
       {"Misc", 3.0}, {"Date", day(2016, 4, 6)}},
      {{"ACCKey", std::int64_t{4}}, {"Reskeyno", std::int64_t{18}}, {"Amount", 30.0}, {"RentTF", true},
       {"Date", day(2016, 4, 7)}, {"Narrative", std::string("Night")}},
  };
  app::TMain& main = prepared(residents, ledger, {18, 17}, {"Cash", "Standing Order"});

  main.BuildAppaccTable();

  const Value april1 = day(2016, 4, 1);
  // Entries come in ledger order first, then all room deposits, then all key deposits, because the
  // step walks the residents twice. Resident 99 is not found, which gives key 0, a name of one
  // blank, and period "M" from a PerNightTF that reads as false.
  const std::vector<std::vector<Value>> expected = {
      entry(1, 2, std::string("Smith"), "Mr John", std::string("A1"), "R", std::string("Rent April 2016 flat"),
            std::string("M"), 400.0, april1, 2),
      entry(2, 2, std::string("Smith"), "Mr John", std::string("A1"), "C", std::string("Rent April 2016 flat"),
            std::string("M"), 80.0, april1, 2),
      entry(3, 2, std::string("Smith"), "Mr John", std::string("A1"), "2", std::string("Cheque"), kBlank, 25.0,
            day(2016, 4, 5), 1),
      entry(4, 0, kBlank, " ", kBlank, "R", kBlank, std::string("M"), -50.0, day(2016, 4, 6), 0),
      entry(5, 0, kBlank, " ", kBlank, "S", kBlank, std::string("M"), 3.0, day(2016, 4, 6), 0),
      entry(6, 1, std::string("Jones"), "Ms Ann", std::string("B2"), "R", std::string("Night"), std::string("N"), 30.0,
            day(2016, 4, 7), 0),
      entry(7, 2, std::string("Smith"), "Mr John", std::string("A1"), "D", std::string("Deposit receipt"), kBlank,
            -200.0, day(2010, 1, 1), 1),
      entry(8, 2, std::string("Smith"), "Mr John", std::string("A1"), "D", std::string("Deposit receipt"), kBlank,
            -5.0, day(2010, 1, 1), 1),
      entry(9, 1, std::string("Jones"), "Ms Ann", std::string("B2"), "D", std::string("Deposit receipt"), kBlank,
            -10.0, day(2004, 9, 1), 0),
  };
  EXPECT_EQ(newRecords("APPACC.DB"), expected);
  // Comparing all lines also shows that no row was passed over, since that would add a WARNING
  // line between these two.
  EXPECT_EQ(main.Memo1.lines(), (std::vector<std::string>{"Started appacc 14:03:27", "Finished appacc 14:03:27"}));
  EXPECT_TRUE(dialogs_.events.empty()) << ::testing::PrintToString(dialogs_.events);
  EXPECT_EQ(main.ProgressBar2.position(), main.ProgressBar2.max());
  for (const tables::Dataset* dataset : std::initializer_list<const tables::Dataset*>{
           &main.Table10, &main.Table12, &main.Table6, &main.Query5})
    EXPECT_FALSE(dataset->active());
  EXPECT_EQ(main.Table6.tableName(), "appres.db");
}

TEST_F(AppaccTest, AnAmountCountsFromATenthOfAPennyAndADepositFromItsThreshold) {
  const std::vector<OldRecord> residents = {
      {{"KeyNo", std::int64_t{1}}, {"Surname", std::string("room 0.009")}, {"DepositRoom", 0.009}},
      {{"KeyNo", std::int64_t{2}}, {"Surname", std::string("room 0.01")}, {"DepositRoom", 0.01}},
      {{"KeyNo", std::int64_t{3}}, {"Surname", std::string("key 0.0009")}, {"DepositKey", 0.0009}},
      {{"KeyNo", std::int64_t{4}}, {"Surname", std::string("key 0.001")}, {"DepositKey", 0.001}},
      {{"KeyNo", std::int64_t{5}}, {"Surname", std::string("room -5")}, {"DepositRoom", -5.0}},
  };
  // The limit of 0.001 counts in both directions and includes itself: 0.001 and -0.001 are posted,
  // 0.0009 and -0.0009 are not. A blank amount is treated like zero.
  std::vector<OldRecord> ledger = {
      plainRow(1, "0.0009", 0.0009), plainRow(2, "0.001", 0.001),   plainRow(3, "-0.001", -0.001),
      plainRow(4, "-0.0009", -0.0009), plainRow(5, "zero", 0.0),   plainRow(6, "blank", kBlank),
      plainRow(7, "12.345", 12.345),   plainRow(8, "ctax only", kBlank),
  };
  // The last row has no Amount, so its CTax of 0.002 posts a C entry by itself, and its Misc of
  // 0.0009 falls short of an S entry.
  ledger.back()["CTax"] = 0.002;
  ledger.back()["Misc"] = 0.0009;
  app::TMain& main = prepared(residents, ledger);

  main.BuildAppaccTable();

  EXPECT_THAT(narrativesOfKind("2"), ElementsAre("0.001", "-0.001", "12.345"));
  EXPECT_THAT(narrativesOfKind("C"), ElementsAre("ctax only"));
  EXPECT_TRUE(narrativesOfKind("S").empty());
  std::vector<std::pair<std::string, double>> receipts;
  for (const auto& record : newRecords("APPACC.DB")) {
    if (std::get<std::string>(record[AccKind]) == "D")
      receipts.emplace_back(std::get<std::string>(record[Surname]), std::get<double>(record[Amount]));
    if (std::get<std::string>(record[Narrative]) == "12.345") {
      EXPECT_EQ(std::get<double>(record[Amount]), 12.35);
    }
  }
  // The two deposits have different limits: room deposits start at 0.01, key deposits at 0.001. A
  // key deposit of 0.001 passes its limit and then rounds to nothing, so a receipt of zero is
  // posted. The negated zero equals 0.0 in this comparison. A negative room deposit gives no
  // receipt.
  EXPECT_EQ(receipts, (std::vector<std::pair<std::string, double>>{{"room 0.01", -0.01}, {"key 0.001", 0.0}}));
}

struct LedgerFromCase {
  const char* name;
  bool ticked;
  std::vector<std::string> converted;
  // Lets a failing case print its name rather than the raw bytes GoogleTest falls back on.
  friend std::ostream& operator<<(std::ostream& out, const LedgerFromCase& c) { return out << c.name; }
};

class AppaccLedgerFromTest : public AppaccTest, public ::testing::WithParamInterface<LedgerFromCase> {};

TEST_P(AppaccLedgerFromTest, RowsFromTheChosenDayOnOrEveryDatedRow) {
  window().OmitOldTransactionsCheckBox.setChecked(GetParam().ticked);
  // The date is set in both cases, so the unticked one also shows that the picker is ignored while
  // the box is clear.
  window().DateTimePicker3.setDate(EncodeDate(2015, 4, 1));
  // The picked day itself is included, the day before is not. The row without a date is left out
  // in both cases, as a blank date does not meet even the earliest start date.
  app::TMain& main = prepared({}, {plainRow(1, "1850", 1.0, day(1850, 6, 1)),
                                   plainRow(2, "31/12/1899", 1.0, day(1899, 12, 31)),
                                   plainRow(3, "day before", 1.0, day(2015, 3, 31)),
                                   plainRow(4, "picked day", 1.0, day(2015, 4, 1)),
                                   plainRow(5, "no date", 1.0, kBlank)});

  main.BuildAppaccTable();

  EXPECT_EQ(narrativesOfKind("2"), GetParam().converted);
}

// The case name becomes part of the test name, so it may hold letters and digits only and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Choices, AppaccLedgerFromTest,
    ::testing::Values(LedgerFromCase{"Unticked", false, {"1850", "31/12/1899", "day before", "picked day"}},
                      LedgerFromCase{"Ticked", true, {"picked day"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A target whose surname is narrower than the residents' makes single
// entries fail, as a damaged or foreign template would.
class AppaccFailureTest : public AppaccTest {
 protected:
  // Row 12 belongs to resident 2, the one the failure tests call "Longname". Its Amount entry
  // fails first, so its CTax of 5.0 is not tried and the row gives a single warning.
  app::TMain& preparedWithNarrowSurname(const std::vector<OldRecord>& residents) {
    app::TMain& main = prepared(residents, {{{"ACCKey", std::int64_t{11}}, {"Reskeyno", std::int64_t{1}},
                                             {"Amount", 10.0}, {"Date", day(2016, 4, 1)}, {"RentTF", true}},
                                            {{"ACCKey", std::int64_t{12}}, {"Reskeyno", std::int64_t{2}},
                                             {"Amount", 20.0}, {"Date", day(2016, 4, 1)}, {"RentTF", true},
                                             {"CTax", 5.0}},
                                            {{"ACCKey", std::int64_t{13}}, {"Reskeyno", std::int64_t{1}},
                                             {"Amount", 30.0}, {"Date", day(2016, 4, 1)}, {"RentTF", true}}});
    templates::TableLayout layout = templates::builtInSchema().table(4, "APPACC");
    // Five bytes hold "Smith" and "Brown" exactly, while "Longname" needs eight and is refused on
    // append.
    layout.fields[Surname].sizeByte = 5;
    std::filesystem::path target;
    for (const auto& file : std::filesystem::directory_iterator(new_))
      if (file.path().filename().string() == "APPACC.DB") target = file.path();
    std::filesystem::remove(target);
    engine::createTable(platform::hostStorage(), target, templates::templateDefinition(layout));
    return main;
  }

  static OldRecord resident(std::int64_t key, const char* surname, Value roomDeposit, Value keyDeposit) {
    return {{"KeyNo", key}, {"Surname", std::string(surname)}, {"DepositRoom", std::move(roomDeposit)},
            {"DepositKey", std::move(keyDeposit)}};
  }
};

TEST_F(AppaccFailureTest, ARowOrKeyDepositThatFailsIsPassedOverWithAWarningAndCounted) {
  app::TMain& main = preparedWithNarrowSurname(
      {resident(1, "Smith", 50.0, kBlank), resident(2, "Longname", kBlank, 7.0), resident(3, "Brown", kBlank, 8.0)});

  main.BuildAppaccTable();

  std::vector<std::pair<std::string, double>> entries;
  for (const auto& record : newRecords("APPACC.DB"))
    entries.emplace_back(std::get<std::string>(record[AccKind]), std::get<double>(record[Amount]));
  // Rows 11 and 13 stand on both sides of the failed row 12, and resident 3's key deposit follows
  // the failed one of resident 2, so both loops are seen to carry on.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, double>>{{"R", 10.0}, {"R", 30.0}, {"D", -50.0}, {"D", -8.0}}));
  const auto found = warnings(main);
  ASSERT_EQ(found.size(), 3u) << ::testing::PrintToString(main.Memo1.lines());
  EXPECT_THAT(found[0], AllOf(HasSubstr("ACCKey 12"), HasSubstr("Surname")));
  EXPECT_THAT(found[1], AllOf(HasSubstr("resident 2"), HasSubstr("Surname")));
  EXPECT_THAT(found[2], AllOf(HasSubstr("1 ledger rows"), HasSubstr("1 key deposits")));
  EXPECT_EQ(main.Memo1.lines().back(), "Finished appacc 14:03:27");
  EXPECT_TRUE(dialogs_.events.empty()) << ::testing::PrintToString(dialogs_.events);
}

TEST_F(AppaccFailureTest, ARoomDepositThatFailsEndsTheStepNamingTheResidentAndKeepsWhatWasPosted) {
  app::TMain& main =
      preparedWithNarrowSurname({resident(1, "Smith", 50.0, kBlank), resident(2, "Longname", 60.0, kBlank),
                                 resident(3, "Brown", 70.0, kBlank)});

  EXPECT_THROW(main.BuildAppaccTable(), std::exception);

  // Room deposits have no catch of their own, so the failure reaches the outer one, which shows
  // both keys and rethrows. The ledger key is back at 0 because the ledger loop had finished;
  // resident 3 is not reached.
  EXPECT_EQ(dialogs_.events, (std::vector<std::string>{"message: Acckey 0", "message: reskey 2"}));
  std::vector<double> amounts;
  for (const auto& record : newRecords("APPACC.DB")) amounts.push_back(std::get<double>(record[Amount]));
  EXPECT_EQ(amounts, (std::vector<double>{10.0, 30.0, -50.0}));
}

// A full disk under the version 4 ledger is no fault of a row: the step ends
// at the first write that fails, with that failure, instead of a warning for
// every row after it.
TEST_F(AppaccFailureTest, AFullDiskEndsTheStepAtOnceWithoutAWarningPerRow) {
  std::vector<OldRecord> ledger;
  for (std::int64_t key = 1; key <= 1500; ++key) ledger.push_back(plainRow(key, "Rent", 10.0));
  app::TMain& main = prepared({resident(1, "Smith", kBlank, kBlank)}, ledger, {1});
  // An aliasing shared_ptr with an empty owner: it points at the fixture's drives_ without owning
  // it, so nothing is deleted when the pointer goes.
  const std::shared_ptr<const platform::DriveMap> drives(std::shared_ptr<void>(), &drives_);
  platform::FaultyStorage full(platform::hostStorage());
  full.limitBytes(0);
  main.Database2.setFileSystem(full, drives);

  try {
    main.BuildAppaccTable();
    ADD_FAILURE() << "the step went on over a full disk";
  } catch (const platform::IoError& error) {
    EXPECT_THAT(error.what(), HasSubstr("APPACC.DB: write failed: No space left on device"));
  }
  try {
    // Closing comes while the full storage is still in place, so writing the held rows can fail
    // again; that second failure is expected and ignored.
    main.CloseAllDatasets();
  } catch (const platform::IoError&) {
    // The ledger's held rows meet the full disk once more.
  }
  // The window outlives this test body but `full` is a local, so the database goes back to the
  // host storage before `full` is destroyed.
  main.Database2.setFileSystem(platform::hostStorage(), drives);

  EXPECT_TRUE(warnings(main).empty()) << ::testing::PrintToString(main.Memo1.lines());
  EXPECT_EQ(dialogs_.eventsStartingWith("message: ").size(), 2u);  // the ledger row and resident in hand
}

}  // namespace
}  // namespace dorven::steps
