// The reconciliation over small version 2 and version 4 tables written by the
// test: every reason a row is passed over is counted, what balances gives no
// WARNING, and each kind of loss the passed-over rows do not explain does.

#include "app/Reconciliation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "app/testing/StepFixture.h"

namespace dorven::app {
namespace {

using testing::OldRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The resident key given to ledger entries and charges whose old resident has no new key.
constexpr std::int64_t kWithoutResident = 0;

// The tests write the version 2 tables first, call preparedWindow, and then put the version 4
// tables in place as a conversion would have left them. No conversion step runs, so each test
// decides exactly what was written or lost.
class ReconciliationTest : public testing::StepFixture {
 protected:
  // Replaces the template of a version 4 table in D:\NEW by one holding records.
  void writeNewTable(const std::string& name, const std::vector<OldRecord>& records) {
    // The dot keeps the match to the whole base name: "APPCHG." does not match APPCHGST.DB. Files
    // of the same name with other extensions go too, so nothing of the template stays beside the
    // new table.
    const std::string wanted = upper(name) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(new_))
      if (upper(entry.path().filename().string()).rfind(wanted, 0) == 0) std::filesystem::remove(entry.path());
    writeTable(new_, templates::builtInSchema().table(4, name), records);
  }

  // The old ledger as the run leaves it: with CTax and Misc.
  void writeOldLedger(const std::vector<OldRecord>& rows) {
    // The rows cannot carry CTax or Misc, because the table is first written without those fields.
    // They are added through the window, so preparedWindow has to come in between, and they start
    // without values from the rows.
    writeOldTable("APPACC", rows);
    preparedWindow();
    window().AddFieldtoTable("APPACC.DB", "CTax", "Money", 0, true);
    window().AddFieldtoTable("APPACC.DB", "Misc", "Money", 0, true);
  }

  // Charging starts on 15 March 2016 in every call, and the departure dates in the residents'
  // tables are chosen around that day. Without a ledger date every dated row is selected.
  Reconciliation reconcile(std::optional<DateTime> ledgerFrom = std::nullopt) {
    return Reconcile(window().Database1, window().Database2, {EncodeDate(2016, 3, 15), ledgerFrom});
  }

  // The residents' layout with KeyNo a plain long and no key, as archive
  // tables have it: the only form in which a KeyNo can be blank.
  static templates::TableLayout residentsLayout(const std::string& name) {
    // Archive tables are built from the APPRES layout as well, under their own name. Tables in
    // this layout are written with keyed = false, to agree with the key count of 0.
    templates::TableLayout layout = templates::builtInSchema().table(2, "APPRES");
    layout.name = name;
    layout.keyFields = 0;
    layout.fields[static_cast<std::size_t>(layout.fieldIndex("KeyNo"))].kind = engine::FieldKind::Long;
    return layout;
  }

  // The check expects a Rent item in list 2 although no version 2 text gives one, so a test that
  // wants the items to balance has to write it.
  void writeRentItem() {
    writeNewTable("APPITEMS", {{{"ItemType", std::int64_t{2}}, {"Item", std::string("Rent")}, {"Keyno", std::int64_t{1}}}});
  }

  // The lambda takes an unsigned char because toupper is undefined for a negative char value.
  static std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
  }

  // The name is compared exactly, and the results carry it in capitals: a table written as Appnok
  // is found as APPNOK. The reference points into the result, which must outlive it.
  static const TableReconciliation& tableOf(const Reconciliation& result, const std::string& name) {
    for (const TableReconciliation& table : result.tables)
      if (table.table == name) return table;
    throw std::logic_error("no table " + name);
  }
  // Comparing the whole map, rather than one reason, also fails a test when a reason turns up that
  // it did not expect.
  static std::map<std::string, std::int64_t> passedOver(const TableReconciliation& table) {
    std::map<std::string, std::int64_t> reasons;
    for (const PassedOver& passed : table.passedOver) reasons[passed.reason] = passed.rows;
    return reasons;
  }
  // The first of each pair is the version 2 side and the second the version 4 side, both in whole
  // pence.
  static std::map<std::string, std::pair<std::int64_t, std::int64_t>> moneyOf(const Reconciliation& result) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> money;
    for (const MoneyReconciliation& line : result.money) money[line.what] = {line.version2Pence, line.version4Pence};
    return money;
  }
  // Joined into one text, so that a test can look for one warning wherever it stands and whatever
  // others the same loss causes.
  static std::string warningsOf(const Reconciliation& result) {
    std::string all;
    for (const std::string& warning : result.warnings) all += warning + "\n";
    return all;
  }

  // Fields not named here, such as HowPaidcode, stay blank, which the check tells apart from 0.
  static OldRecord entry(std::int64_t key, std::int64_t resident, const char* kind, double amount) {
    return {{"AccKey", key}, {"Reskeyno", resident}, {"AccKind", std::string(kind)}, {"Amount", amount}};
  }
};

// The ledger's rows, one for each way a row is selected or passed over, and
// the entries a correct conversion makes of them and of two deposits.
class LedgerReconciliationTest : public ReconciliationTest {
 protected:
  // Resident 1 gives two receipts, 200.00 and 10.00. The 0.009 and 0.0009 of resident 2 are too
  // small to count as deposits, so no receipt is expected and the deposits stay at 210.00.
  void SetUp() override {
    writeOldTable("APPRES", {{{"KeyNo", std::int64_t{1}}, {"DepositRoom", 200.0}, {"DepositKey", 10.0}},
                             {{"KeyNo", std::int64_t{2}}, {"DepositRoom", 0.009}, {"DepositKey", 0.0009}}});
    // Row 1 is rent and row 2 is not; row 3 belongs to resident 9, who does not exist, and its
    // blank RentTF counts as not rent. Row 4 has no date, row 5 is one day older than 1 January
    // 2015, and row 6 has an amount too small for an entry.
    writeOldLedger({
        {{"ACCKey", std::int64_t{1}}, {"Reskeyno", std::int64_t{1}}, {"Amount", 400.0}, {"Date", day(2016, 1, 1)},
         {"RentTF", true}},
        {{"ACCKey", std::int64_t{2}}, {"Reskeyno", std::int64_t{1}}, {"Amount", 25.004}, {"Date", day(2015, 6, 1)},
         {"RentTF", false}},
        {{"ACCKey", std::int64_t{3}}, {"Reskeyno", std::int64_t{9}}, {"Amount", -50.0}, {"Date", day(2016, 2, 1)}},
        {{"ACCKey", std::int64_t{4}}, {"Reskeyno", std::int64_t{1}}, {"Amount", 30.0}},
        {{"ACCKey", std::int64_t{5}}, {"Reskeyno", std::int64_t{1}}, {"Amount", 12.0}, {"Date", day(2014, 12, 31)}},
        {{"ACCKey", std::int64_t{6}}, {"Reskeyno", std::int64_t{1}}, {"Amount", 0.0009}, {"Date", day(2016, 1, 1)}},
    });
    // CTax and Misc exist only after the run's change to the old ledger.
    window().Table2.setTableName("APPACC.DB");
    window().Table2.open();
    window().Table2.first();
    // The first row gets all three amounts and so gives three entries: 400.00 as kind R, 80.00 as
    // kind C and 3.33 as kind S, the 3.333 being rounded to the penny. The values have to be set
    // between edit and post.
    window().Table2.edit();
    window().Table2.fieldByName("CTax").setValue(tables::Variant::floating(80.0));
    window().Table2.fieldByName("Misc").setValue(tables::Variant::floating(3.333));
    window().Table2.post();
    window().Table2.close();
    // OldKeyno ties a new resident to the old one. Resident 9 has no row here, which is why the
    // entry for old row 3 is expected under key 0.
    writeNewTable("APPRES", {{{"Keyno", std::int64_t{1}}, {"OldKeyno", std::int64_t{1}}},
                             {{"Keyno", std::int64_t{2}}, {"OldKeyno", std::int64_t{2}}}});
    writeRentItem();
  }

  // Entries 1 to 3 come from old row 1, entry 4 from row 2, entry 5 from row 3, and 6 and 7 are
  // the deposits, entered as negative amounts. The tests damage entries by their position in this
  // list, so a new entry belongs at the end and calls for a look at each index and at pop_back.
  static std::vector<OldRecord> correctEntries() {
    return {entry(1, 1, "R", 400.0),  entry(2, 1, "C", 80.0),   entry(3, 1, "S", 3.33),
            entry(4, 1, "2", 25.0),   entry(5, kWithoutResident, "2", -50.0),
            entry(6, 1, "D", -200.0), entry(7, 1, "D", -10.0)};
  }
};

TEST_F(LedgerReconciliationTest, EveryRowIsSelectedOrPassedOverWithItsReasonAndTheMoneyBalances) {
  writeNewTable("APPACC", correctEntries());

  const Reconciliation result = reconcile(EncodeDate(2015, 1, 1));

  EXPECT_THAT(result.warnings, IsEmpty());
  const TableReconciliation& ledger = tableOf(result, "APPACC");
  EXPECT_EQ(ledger.read, 6);
  // Expected is not read less passed over: of 6 rows 3 are passed over, the other 3 give 3 + 1 + 1
  // entries, and the 2 deposits make 7.
  EXPECT_EQ(ledger.expected, 7);
  EXPECT_EQ(ledger.written, 7);
  EXPECT_EQ(passedOver(ledger), (std::map<std::string, std::int64_t>{
                                    {"blank ledger date", 1},
                                    {"older than the ledger-from date", 1},
                                    {"no amount in Amount, CTax or Misc (no entry)", 1},
                                }));
  // The row of resident 9 is selected and converted, so it appears as a note and not among the
  // rows passed over.
  EXPECT_THAT(ledger.notes, ::testing::Contains(HasSubstr("1 rows of residents without a new key")));
  using Pence = std::pair<std::int64_t, std::int64_t>;
  // The other rows come to 25.00 - 50.00 = -25.00, with 25.004 rounded first. Deposits are shown
  // as a positive sum on both sides although their entries are negative.
  EXPECT_EQ(moneyOf(result), (std::map<std::string, Pence>{{"Amount of rent rows", {40000, 40000}},
                                                           {"Amount of other rows", {-2500, -2500}},
                                                           {"CTax", {8000, 8000}},
                                                           {"Misc", {333, 333}},
                                                           {"Deposits", {21000, 21000}}}));
}

TEST_F(LedgerReconciliationTest, WithoutALedgerFromDateEveryDatedRowIsSelected) {
  std::vector<OldRecord> entries = correctEntries();
  // Old row 5, of 31 December 2014, is now selected as well and needs its entry of 12.00. The rows
  // without a date or an amount are still passed over.
  entries.push_back(entry(8, 1, "2", 12.0));
  writeNewTable("APPACC", entries);

  const Reconciliation result = reconcile();

  EXPECT_THAT(result.warnings, IsEmpty());
  EXPECT_EQ(passedOver(tableOf(result, "APPACC")).count("older than the ledger-from date"), 0u);
}

TEST_F(LedgerReconciliationTest, ALossThePassedOverRowsDoNotExplainGivesAWarning) {
  struct Case {
    const char* fault;
    std::function<void(std::vector<OldRecord>&)> damage;
    const char* warning;
  };
  // Each case breaks a different rule. The changed penny leaves the record count right, and the
  // entry moved from key 0 to resident 1 leaves both count and money right, so that loss shows
  // only in the count by resident key. A difference is version 2 less version 4: 80.00 - 80.01 =
  // -0.01.
  const Case cases[] = {
      {"a penny more of council tax", [](auto& e) { e[1]["Amount"] = 80.01; },
       "WARNING CTax: 80.00 in version 2, 80.01 in entries of kind C (a difference of -0.01)"},
      {"a misc entry not written", [](auto& e) { e.erase(e.begin() + 2); },
       "WARNING APPACC: 6 records where the version 2 rows give 7 (1 missing"},
      {"a rent entry written as a plain one", [](auto& e) { e[0]["AccKind"] = std::string("2"); },
       "WARNING APPACC: 0 entries of kind R where the version 2 data gives 1"},
      {"an unknown resident's entry filed under a resident", [](auto& e) { e[4]["Reskeyno"] = std::int64_t{1}; },
       "WARNING APPACC: 0 entries under resident key 0 where the version 2 rows give 1"},
      {"a key deposit not receipted", [](auto& e) { e.pop_back(); },
       "WARNING Deposits: 210.00 in version 2, 200.00 in deposit receipts"},
  };
  for (const Case& fault : cases) {
    // Each case starts from a fresh copy and replaces the whole table, so the faults do not add
    // up.
    std::vector<OldRecord> entries = correctEntries();
    fault.damage(entries);
    writeNewTable("APPACC", entries);

    const Reconciliation result = reconcile(EncodeDate(2015, 1, 1));

    EXPECT_THAT(warningsOf(result), HasSubstr(fault.warning)) << fault.fault;
  }
}

TEST_F(LedgerReconciliationTest, MissingEntriesAreCountedAsFailedConversions) {
  std::vector<OldRecord> entries = correctEntries();
  // Position 3 is the 25.00 of old row 2. Without it the other rows come to -50.00 in version 4
  // against -25.00 in version 2.
  entries.erase(entries.begin() + 3);
  writeNewTable("APPACC", entries);

  const Reconciliation result = reconcile(EncodeDate(2015, 1, 1));

  // Being counted under a reason does not excuse the loss: the missing entry is listed as a failed
  // conversion and the money still gives its warning.
  EXPECT_EQ(passedOver(tableOf(result, "APPACC"))["failed conversion (entries not written)"], 1);
  EXPECT_THAT(warningsOf(result), HasSubstr("WARNING Amount of other rows: -25.00 in version 2, -50.00"));
}

TEST_F(LedgerReconciliationTest, EntriesWhoseHowPayFoundNoItemAreNotedAfterTheKinds) {
  std::vector<OldRecord> entries = correctEntries();
  // Two entries have code 0, one has code 4 and four are blank, so the note must say 2. Counting
  // blanks as 0 would give 6.
  entries[0]["HowPaidcode"] = std::int64_t{0};
  entries[1]["HowPaidcode"] = std::int64_t{0};
  entries[2]["HowPaidcode"] = std::int64_t{4};  // blank in the others: no code, not code 0
  writeNewTable("APPACC", entries);

  const Reconciliation result = reconcile(EncodeDate(2015, 1, 1));

  const std::vector<std::string>& notes = tableOf(result, "APPACC").notes;
  // Stops the test here if there are no notes, since back() on an empty vector is undefined.
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), "2 with how-pay code 0 (a text that found no item in list 1)");
  EXPECT_THAT(notes[notes.size() - 2], HasSubstr("kind D:"));
}

// Residents, their charges, items, archives and side records.
class ResidentReconciliationTest : public ReconciliationTest {
 protected:
  // With charging from 15 March 2016, resident 1 and the row without a key leave later and are
  // charged, resident 2 has no departure date, and resident 3 left in 2015. "Mr" and "mr." are one
  // title, while " . " holds no text to list. Amounts such as the 0.0009 in SpareRes7 give no
  // charge.
  void SetUp() override {
    writeTable(old_, residentsLayout("APPRES"),
                  {
                      {{"KeyNo", std::int64_t{1}}, {"DateOut", day(2016, 6, 30)}, {"ActRntpm", 450.0},
                       {"SpareRes6", 12.5}, {"PerNightTF", false}, {"HowPay", std::string("Cash")},
                       {"Title", std::string("Mr")}},
                      {{"KeyNo", std::int64_t{2}}, {"ActRntpm", 300.0}, {"PerNightTF", false},
                       {"Title", std::string("mr.")}},
                      {{"KeyNo", std::int64_t{3}}, {"DateOut", day(2015, 1, 1)}, {"ActRntpm", 100.0},
                       {"Title", std::string(" . ")}},
                      {{"DateOut", day(2016, 12, 31)}, {"ActRntpm", 450.0}, {"SpareRes7", 0.0009}, {"PerNightTF", false}},
                  },
                  {.keyed = false});
    // Resident 7 left after charging starts but is archived, so the missing charge has to be
    // explained. Resident 8 left in 2010 and adds nothing to the charge reasons.
    writeTable(old_, residentsLayout("ARCRES01"),
               {{{"KeyNo", std::int64_t{7}}, {"DateOut", day(2016, 4, 1)}, {"DepositRoom", 50.0}},
                {{"KeyNo", std::int64_t{8}}, {"DateOut", day(2010, 1, 1)}}},
               {.keyed = false});
    writeTable(old_, residentsLayout("ARCRES05"), {{{"KeyNo", std::int64_t{9}}}}, {.keyed = false});
    // One record for each outcome: resident 1 has a new key, 40 is unknown, and the last has no
    // key. ResKey is a floating number in the old table and a whole one in the new.
    writeOldTable("Appnok", {{{"ResKey", 1.0}, {"Line1", std::string("Mum")}},
                             {{"ResKey", 40.0}, {"Line1", std::string("Nobody")}},
                             {{"Line1", std::string("No key")}}});
    preparedWindow();
  }

  // What a correct conversion makes of the old tables above.
  void writeCorrectTables() {
    // The old row without a key is missing here on purpose, because it is passed over. Title code
    // 1 is the Keyno of the MR item below, shared by residents 1 and 2, and 0 stands for the title
    // that gave no item.
    writeNewTable("APPRES", {{{"Keyno", std::int64_t{1}}, {"OldKeyno", std::int64_t{1}}, {"Titlecode", std::int64_t{1}}},
                             {{"Keyno", std::int64_t{2}}, {"OldKeyno", std::int64_t{2}}, {"Titlecode", std::int64_t{1}}},
                             {{"Keyno", std::int64_t{3}}, {"OldKeyno", std::int64_t{3}}, {"Titlecode", std::int64_t{0}}}});
    // New keys start again at 1 in an archive table; OldKeyno keeps the 7 and 8.
    writeNewTable("ARCRES01", {{{"Keyno", std::int64_t{1}}, {"OldKeyno", std::int64_t{7}}},
                               {{"Keyno", std::int64_t{2}}, {"OldKeyno", std::int64_t{8}}}});
    // Keyno runs on across the lists and does not start again in each: 1 in list 8, 2 in list 1, 3
    // in list 2.
    writeNewTable("APPITEMS", {{{"ItemType", std::int64_t{8}}, {"Item", std::string("MR")}, {"Keyno", std::int64_t{1}}},
                               {{"ItemType", std::int64_t{1}}, {"Item", std::string("Cash")}, {"Keyno", std::int64_t{2}}},
                               {{"ItemType", std::int64_t{2}}, {"Item", std::string("Rent")}, {"Keyno", std::int64_t{3}}}});
    // One standard charge serves every resident with the same amount: the 450.00 of resident 1 and
    // of the row without a key share number 1. The 300.00 of resident 2 needs none, as that
    // resident is not charged.
    writeNewTable("APPCHGST", {{{"ChgNo", std::int64_t{1}}, {"ChgAmtOld", 450.0}},
                               {{"ChgNo", std::int64_t{2}}, {"ChgAmtOld", 12.5}}});
    // Resident 1 has a charge of kind R for 450.00 and one of kind C for 12.50. The third comes
    // from the row without a key: it gives no resident record but still a charge, filed under key
    // 0.
    writeNewTable("APPCHG", {{{"ChgKey", std::int64_t{1}}, {"ResKeyno", std::int64_t{1}}, {"ChgKind", std::string("R")}, {"ChgNo", std::string("1")}},
                             {{"ChgKey", std::int64_t{2}}, {"ResKeyno", std::int64_t{1}}, {"ChgKind", std::string("C")}, {"ChgNo", std::string("2")}},
                             {{"ChgKey", std::int64_t{3}}, {"ResKeyno", kWithoutResident}, {"ChgKind", std::string("R")}, {"ChgNo", std::string("1")}}});
    writeNewTable("Appnok", {{{"ResKey", std::int64_t{1}}, {"Line1", std::string("Mum")}}});
  }
};

TEST_F(ResidentReconciliationTest, EveryResidentAndSideRecordIsWrittenOrPassedOverWithItsReason) {
  writeCorrectTables();

  const Reconciliation result = reconcile();

  EXPECT_THAT(result.warnings, IsEmpty());
  using Reasons = std::map<std::string, std::int64_t>;
  const TableReconciliation& residents = tableOf(result, "APPRES");
  EXPECT_EQ(residents.expected, 3);
  EXPECT_EQ(passedOver(residents), (Reasons{{"blank key (KeyNo)", 1}}));
  EXPECT_THAT(residents.notes, ElementsAre("1 with title code 0 (a text that found no item in list 8)"));

  // The three charges are two of resident 1 and one without a resident. Each reason counts one:
  // resident 2, resident 3 and the archived resident 7.
  const TableReconciliation& charges = tableOf(result, "APPCHG");
  EXPECT_EQ(charges.expected, 3);
  EXPECT_EQ(passedOver(charges),
            (Reasons{{"a resident with a blank departure date: no charge record", 1},
                     {"a resident who left before \"Start charging from\"", 1},
                     {"an archived resident leaving on or after \"Start charging from\" (the archiving cut-off is later)",
                      1}}));
  EXPECT_EQ(tableOf(result, "APPCHGST").expected, 2);

  const TableReconciliation& items = tableOf(result, "APPITEMS");
  // The three items are MR, Cash and Rent; "mr." is the one repeat.
  EXPECT_EQ(items.expected, 3);
  EXPECT_EQ(passedOver(items)["a repeat of a text already listed"], 1);

  const TableReconciliation& archive = tableOf(result, "ARCRES01");
  EXPECT_EQ(archive.expected, 2);
  // The 50.00 of archived resident 7 is reported as a note and not as a money difference, which is
  // why the run still gives no warning.
  EXPECT_THAT(archive.notes, ::testing::Contains(HasSubstr("deposits of 50.00")));
  EXPECT_THAT(result.notConverted, ElementsAre(HasSubstr("ARCRES05.DB: 1 residents, not converted")));

  EXPECT_EQ(passedOver(tableOf(result, "APPNOK")),
            (Reasons{{"blank key (ResKey)", 1}, {"no new resident key (an archived or unknown resident)", 1}}));
}

TEST_F(ResidentReconciliationTest, ALostResidentChargeOrItemGivesAWarning) {
  struct Case {
    const char* table;
    std::vector<OldRecord> records;
    const char* warning;
  };
  // Each case leaves one table short: two of three residents, the C charge, the title item, or the
  // one next-of-kin record. The APPCHG case also loses the charge under key 0, but the test asks
  // only for the warning on kind C.
  const Case cases[] = {
      {"APPRES", {{{"Keyno", std::int64_t{1}}, {"OldKeyno", std::int64_t{1}}}},
       "WARNING APPRES: 1 records where the version 2 rows give 3 (2 missing"},
      {"APPCHG", {{{"ChgKey", std::int64_t{1}}, {"ResKeyno", std::int64_t{1}}, {"ChgKind", std::string("R")}}},
       "WARNING APPCHG: 0 charges of kind C where the residents give 1"},
      {"APPITEMS", {{{"ItemType", std::int64_t{2}}, {"Item", std::string("Rent")}, {"Keyno", std::int64_t{1}}}},
       "WARNING APPITEMS: 0 items in the title list where the version 2 texts give 1"},
      {"Appnok", {}, "WARNING APPNOK: 0 records where the version 2 rows give 1"},
  };
  for (const Case& fault : cases) {
    // The correct tables are written first in each round, which also repairs the table damaged by
    // the round before.
    writeCorrectTables();
    writeNewTable(fault.table, fault.records);

    EXPECT_THAT(warningsOf(reconcile()), HasSubstr(fault.warning)) << fault.table;
  }
}

// These tests go through TMain::ReconcileConversion instead of calling Reconcile, and so cover the
// log lines, the report file and the outcome as well. The window's clock stands still, which lets
// them expect 14:03:27 word for word.
class ReconciliationRunTest : public ReconciliationTest {};

TEST_F(ReconciliationRunTest, TheRunLogsTheSummaryAndWarningsAndWritesTheReport) {
  writeOldTable("APPRES", {{{"KeyNo", std::int64_t{1}}}});
  app::TMain& main = preparedWindow();
  writeRentItem();
  // Cleared after the window is prepared, so that the exact list below holds nothing but the lines
  // of the reconciliation.
  main.Memo1.clear();

  main.ReconcileConversion();

  // The order is part of the check: the summary lines come first, each with the time, then the
  // warnings, which are added to the log without one. The line naming the report is logged before
  // the report is written.
  EXPECT_THAT(main.Memo1.lines(),
              ElementsAre("Finished Reconciliation: 18 of 19 tables balance; 9 rows passed over, each with its "
                          "reason 14:03:27",
                          HasSubstr("Finished Reconciliation of money: Amount of rent rows 0.00, "),
                          "Finished Reconciliation: skipped, not in the version 2 folder: APPNOK.DB, APPFROM.DB, "
                          "APPFWD.DB, APPBANK.DB, APPWAIT.DB, APPCLOSE.DB, APPINVE.DB, APPLETT.DB, APPPWORD.DB "
                          "(the version 4 tables stay empty) 14:03:27",
                          "Finished Reconciliation report: D:\\NEW\\dorvenconv-report.txt 14:03:27",
                          "WARNING APPRES: 0 records where the version 2 rows give 1 (1 missing, not explained by "
                          "the rows passed over)"));
  // Opened in binary mode so that the carriage returns of the report reach the comparison
  // unchanged.
  std::ifstream file(new_ / "dorvenconv-report.txt", std::ios::binary);
  std::stringstream report;
  report << file.rdbuf();
  EXPECT_THAT(report.str(), HasSubstr("APPRES (from APPRES.DB)  NOT BALANCED\r\n"));
  EXPECT_THAT(report.str(), HasSubstr("Start charging from: 15/03/2016"));
  // Asserted, not expected, because the next line reads the value.
  ASSERT_TRUE(main.LastReconciliation().has_value());
  EXPECT_FALSE(main.LastReconciliation()->balances());
}

// The unchanged-tables step passes over a side table the old folder lacks
// without a log line; the reconciliation names it in the summary and the report.
TEST_F(ReconciliationRunTest, ASideTableMissingFromTheOldFolderIsNamedAsSkipped) {
  writeOldTable("APPRES", {{{"KeyNo", std::int64_t{1}}}});
  // Eight of the nine side tables are written without rows. An empty table is not a skipped one,
  // so APPNOK.DB must be the sole name in the list.
  for (const char* side : {"Appwait", "Appclose", "Appinve", "Applett", "Apppword", "Appfrom", "Appfwd", "Appbank"})
    writeOldTable(side, {});
  app::TMain& main = preparedWindow();
  main.Memo1.clear();

  main.ReconcileConversion();

  ASSERT_TRUE(main.LastReconciliation().has_value());
  EXPECT_THAT(main.LastReconciliation()->skipped, ElementsAre("APPNOK.DB"));
  EXPECT_THAT(main.Memo1.lines(),
              ::testing::Contains("Finished Reconciliation: skipped, not in the version 2 folder: APPNOK.DB (the "
                                  "version 4 tables stay empty) 14:03:27"));
  std::ifstream file(new_ / "dorvenconv-report.txt", std::ios::binary);
  std::stringstream report;
  report << file.rdbuf();
  EXPECT_THAT(report.str(), HasSubstr("Tables skipped, not in the version 2 folder: APPNOK.DB (the version 4 tables "
                                      "stay empty).\r\n"));
  EXPECT_THAT(report.str(), HasSubstr("APPNOK (from APPNOK.DB)\r\n"));
  EXPECT_THAT(report.str(), HasSubstr("  note: no APPNOK.DB in the version 2 folder: skipped without a log line, the "
                                      "empty table stays\r\n"));
}

// The WARNING lines the steps logged before the check are counted in its
// summary; they are no difference of the check's own.
TEST_F(ReconciliationRunTest, TheStepsWarningLinesAreCountedNotTakenForDifferences) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  writeRentItem();
  main.Memo1.clear();
  // Added after the clear, these take positions 0 and 1 of the log, so the first summary line is
  // at position 2. The lines are counted before the reconciliation adds warnings of its own.
  main.Memo1.add("WARNING resident 8: no standard charge of 77.77 per month");
  main.Memo1.add("WARNING item 5 \"Postgrad\" not added: too long");

  main.ReconcileConversion();

  ASSERT_TRUE(main.LastReconciliation().has_value());
  EXPECT_EQ(main.LastReconciliation()->stepWarnings, 2);
  EXPECT_THAT(main.Memo1.lines()[2], ::testing::EndsWith("; 2 WARNING lines from the steps 14:03:27"));
  // The outcome stays Balanced in spite of the two lines, since it depends on the check's own
  // differences.
  EXPECT_EQ(main.LastRunEnd().outcome, RunOutcome::Balanced);
}

TEST_F(ReconciliationRunTest, ATableItCannotReadEndsTheReconciliationWithAWarningNotTheRun) {
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before the window is prepared.
  std::ofstream(old_ / "APPRES.DB") << "not a table";
  app::TMain& main = preparedWindow();
  main.Memo1.clear();

  main.ReconcileConversion();

  // Reading fails inside Reconcile, before any summary line is logged, so the warning stands
  // alone. The assertion also guards the index used next.
  ASSERT_EQ(main.Memo1.lines().size(), 1u);
  EXPECT_THAT(main.Memo1.lines()[0], HasSubstr("WARNING The reconciliation could not be completed: "));
  EXPECT_FALSE(main.LastReconciliation().has_value());
  EXPECT_EQ(main.LastRunEnd().outcome, RunOutcome::CheckNotCompleted);
  // No result is kept, yet a report is written: the handler replaces it with one that gives the
  // cause and the usual heading.
  EXPECT_TRUE(main.LastRunEnd().reportWritten);
  std::ifstream file(new_ / "dorvenconv-report.txt", std::ios::binary);
  std::stringstream report;
  report << file.rdbuf();
  EXPECT_THAT(report.str(), HasSubstr("\r\nThe reconciliation could not be completed: " + main.LastRunEnd().cause));
}

TEST(ReconciliationTexts, PenceAreWrittenWithTwoDecimalsAndTheirSign) {
  // -5 is the telling case: -5 / 100 is 0 in whole numbers and loses the sign, so the sign has to
  // be written separately.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {123456, "1234.56"}, {-123400, "-1234.00"}};
  for (const auto& [pence, text] : cases) EXPECT_EQ(PenceToText(pence), text);
}

TEST(ReconciliationTexts, TheJsonSummaryIsOneObjectWithItsTextsEscaped) {
  Reconciliation result;
  // The three numbers are read, expected and written, in that order: 3 rows read, 1 passed over, 2
  // expected and 2 written, so this table balances.
  result.tables.push_back({"APPRES", "APPRES.DB", 3, 2, 2, {{"blank key (KeyNo)", 1}}, {}});
  result.money.push_back({"CTax", "entries of kind C", -5, -5});
  result.warnings.push_back("WARNING a \"quoted\" text");

  result.skipped.push_back("APPNOK.DB");
  result.stepWarnings = 2;

  // The table and the money agree, so it is the one warning that makes balanced false. Money is
  // written in pounds, -5 pence as -0.05, and quotes and backslashes are escaped. The passed-over
  // rows appear as a number, without their reasons.
  EXPECT_EQ(SummaryJson(result, "D:\\NEW\\dorvenconv-report.txt", "differences"),
            "{\"reconciled\":true,\"balanced\":false,\"outcome\":\"differences\",\"stepWarnings\":2,"
            "\"tables\":[{\"table\":\"APPRES\",\"read\":3,\"expected\":2,\"written\":2,"
            "\"passedOver\":1}],\"money\":[{\"what\":\"CTax\",\"version2\":-0.05,\"version4\":-0.05}],"
            "\"notConverted\":[],\"skipped\":[\"APPNOK.DB\"],\"warnings\":[\"WARNING a \\\"quoted\\\" text\"],"
            "\"report\":\"D:\\\\NEW\\\\dorvenconv-report.txt\"}");
}

}  // namespace
}  // namespace dorven::app
