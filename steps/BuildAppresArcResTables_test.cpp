// The residents and archive tables over real version 2 tables and version 4
// templates: values by position, codes and flags, missing and extra tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

namespace fs = std::filesystem;
using engine::Value;
using app::testing::OldRecord;
using app::testing::StepFixture;
using Row = std::vector<Value>;

const Value kNull{};
// Goes through std::string so that the Value holds text, as a stored text field does.
Value text(const char* s) { return std::string(s); }
// The 64-bit type makes a key or code an integer Value, apart from the boolean and floating-point
// ones in the same rows.
Value number(std::int64_t n) { return n; }

// Tests write the old tables first, call preparedWindow() for a window over them, run a step and
// read the folders back. Lookup items are added between the window and the step.
class BuildAppresArcResTablesTest : public StepFixture {
 protected:
  // The residents' layout of data that already has CTaxExempt.
  void writeResidentsWithCTaxExempt(const std::vector<OldRecord>& records) {
    // A local copy takes the extra column, so the built-in schema stays as it is. The column goes
    // last, where the step itself adds it, making 30 fields out of 29.
    templates::TableLayout layout = templates::builtInSchema().table(2, "APPRES");
    layout.fields.push_back({"CTaxExempt", engine::FieldKind::Alpha, 1});
    writeTable(old_, layout, records);
  }

  // Lookup items, numbered 1, 2, ... in the order given.
  static void addItems(app::TMain& main, const std::vector<std::pair<int, std::string>>& items) {
    // Table1 stays open, and Getcode looks items up through that same table. Its records number
    // themselves, so only type and text are given.
    main.Table1.open();
    for (const auto& [type, item] : items)
      main.Table1.appendRecord({tables::Variant::integer(type), tables::Variant::text(item)});
  }

  // The log lines after the window's own first line, without the times.
  std::vector<std::string> logEvents() const {
    std::vector<std::string> events;
    // Cuts at the last blank, where the time begins: "Started Appres 14:03:27" gives "Started
    // Appres". A line without a blank stays whole.
    for (const std::string& line : main_->Memo1.lines()) events.push_back(line.substr(0, line.rfind(' ')));
    if (!events.empty() && events.front() == "LOG") events.erase(events.begin());
    return events;
  }

  // The files of the table in the new folder, any case of the name.
  std::vector<std::string> newFilesOf(const std::string& table) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(new_)) {
      std::string name = entry.path().filename().string();
      std::string stem = entry.path().stem().string();
      // Only the stem is compared, so files of every extension count, and the caller must pass the
      // table name in upper case. The cast keeps toupper defined for negative char values.
      for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (stem == table) names.push_back(name);
    }
    return names;
  }

  // The version 4 resident of the given values with every other field blank.
  static Row resident(std::int64_t newKey, std::int64_t oldKey, std::vector<std::pair<int, Value>> set = {}) {
    // Positions in set count from 1, the row from 0: {5, text("First")} lands in row[4], the
    // surname. The fields start null, and set is applied last, so it can replace the defaults
    // below.
    Row row(25);
    row[0] = newKey;
    row[5] = false;   // Sexcode
    row[22] = false;  // CTaxExempt
    row[24] = oldKey;
    for (auto& [position, value] : set) row[static_cast<std::size_t>(position - 1)] = std::move(value);
    return row;
  }
};

// The first resident fills all 29 old fields; the second leaves most blank. Old keys 4 and 17
// become new keys 1 and 2, with the old key kept in the last field.
TEST_F(BuildAppresArcResTablesTest, ResidentsTakeTheirValuesByPositionWithCodesAndFlags) {
  writeOldTable("APPRES", {{{"KeyNo", number(4)},
                            {"UNIT_ID", text("R101")},
                            {"Title", text("Miss")},
                            {"Christ", text("Jane")},
                            {"Surname", text("Smith")},
                            {"Sex", text("Fema")},
                            {"Cat", text("student")},
                            {"Dep", text("PHYSICS")},
                            {"DateIn", day(2015, 9, 20)},
                            {"DateOut", day(2016, 6, 30)},
                            {"HowPay", text("Cash")},
                            {"StaffGrp", text("grp a")},
                            {"TenAg", text("annual")},
                            {"ActRntpm", 310.5},
                            {"ResNotes", text("Quiet, a long note that spills into the memo file")},
                            {"SpareRes1", text("one")},
                            {"SpareRes2", text("two")},
                            {"SpareRes6", 12.0},
                            {"SpareRes7", 13.0},
                            {"ResReportNotes", text("report")},
                            {"DepositRoom", 100.0},
                            {"DepositKey", 10.0},
                            {"PayrollNo", text("P-1")},
                            {"EmployOrg", text("acme ltd")},
                            {"RenewDate", day(2016, 9, 1)},
                            {"ConfirmIn", true},
                            {"ConfirmOut", false},
                            {"PerNightTF", true},
                            {"ConfirmRenewed", true}},
                           {{"KeyNo", number(17)}, {"Title", text("Prof")}, {"Cat", text("nobody")}, {"Sex", text("Female")}}});
  app::TMain& main = preparedWindow();
  // Decoys of the same text under other lists come first, so a code must come from its own list.
  addItems(main, {{5, "Miss"}, {8, "Miss"}, {5, "Student"}, {3, "Physics"}, {4, "Acme Ltd"}, {7, "Grp A"}, {6, "Annual"}});

  main.BuildAppresArcResTable("Appres");

  // The items are numbered 1 to 7 as added, so the title Miss of list 8 is 2, Student 3, Physics
  // 4, Acme Ltd 5, Grp A 6 and Annual 7; a title code of 1 would be the Miss of list 5. Prof and
  // nobody match no item and give 0, while a blank text such as the second department stays null.
  EXPECT_EQ(newRecords("APPRES.DB"),
            (std::vector<Row>{{number(1), text("R101"), number(2), text("Jane"), text("Smith"), true, number(3),
                               number(4), number(6), number(5), number(7), day(2015, 9, 20), day(2016, 6, 30),
                               text("Quiet, a long note that spills into the memo file"), text("one"), text("two"),
                               text("report"), text("P-1"), day(2016, 9, 1), true, false, true, false, kNull,
                               number(4)},
                              resident(2, 17, {{3, number(0)}, {7, number(0)}})}));
  EXPECT_EQ(logEvents(), (std::vector<std::string>{"Started Appres", "Finished Appres"}));
  // The old table gained the column, blank in every record.
  const auto old = oldRecords("APPRES.DB");
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].size(), 30u);
  EXPECT_EQ(old[0].back(), kNull);
  EXPECT_FALSE(main.Table6.active());
  EXPECT_FALSE(main.Table7.active());
}

// In these cases the sex flag is set just for the four-character texts: "Male", "MALE" and "abcd"
// give true, "Mal" and "Male M" false. The exemption is true for Y in either case and false for
// the other values tried, null included.
TEST_F(BuildAppresArcResTablesTest, SexAndCTaxExemptBecomeFlags) {
  struct Case {
    Value sex;
    Value cTaxExempt;
    bool sexcode;
    bool exempt;
  };
  const std::vector<Case> cases{
      {text("Male"), text("Y"), true, true},    {text("MALE"), text("y"), true, true},
      {text("Mal"), text("N"), false, false},   {text("Male M"), text("X"), false, false},
      {kNull, kNull, false, false},             {text("abcd"), text(" "), true, false},
      {text("F"), text("n"), false, false},
  };
  std::vector<OldRecord> records;
  // Rising keys from 1 keep rows[i] in step with cases[i]; a record without a key would be skipped
  // and shift the rest.
  for (std::size_t i = 0; i < cases.size(); ++i)
    records.push_back({{"KeyNo", number(static_cast<std::int64_t>(i) + 1)},
                       {"Sex", cases[i].sex},
                       {"CTaxExempt", cases[i].cTaxExempt}});
  writeResidentsWithCTaxExempt(records);
  app::TMain& main = preparedWindow();

  main.BuildAppresArcResTable("Appres");

  const auto rows = newRecords("APPRES.DB");
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][5], Value(cases[i].sexcode));
    EXPECT_EQ(rows[i][22], Value(cases[i].exempt));
  }
  // The old table kept its one CTaxExempt column and its values.
  const auto old = oldRecords("APPRES.DB");
  // Still 30: a column that is already there is not added a second time.
  EXPECT_EQ(old[0].size(), 30u);
  EXPECT_EQ(old[0].back(), text("Y"));
}

TEST_F(BuildAppresArcResTablesTest, ArchiveRecordsWithoutKeyAreSkippedAndDuplicateKeysKept) {
  // A folder is accepted as old data by its residents table, so an empty one is written though
  // only the archive is converted.
  writeOldTable("APPRES", {});
  // Key 7 comes twice and before 3, so the expected rows show that the archive's own order is kept
  // and that new keys 1, 2, 3 leave no gap for the keyless record.
  writeArchive("ARCRES01", {{{"KeyNo", number(7)}, {"Surname", text("First")}, {"Title", text("Dr")}},
                            {{"Surname", text("No key")}},
                            {{"KeyNo", number(7)}, {"Surname", text("Second")}},
                            {{"KeyNo", number(3)}, {"Surname", text("Third")}, {"Cat", text("Retired")}}});
  app::TMain& main = preparedWindow();
  // List 8 has an item, only not "Dr", so the title code 0 below comes from a failed match, not
  // from an empty list.
  addItems(main, {{8, "Mr"}});
  std::vector<int> positions;
  // Set once the window is prepared, so just the changes made by the step are recorded.
  main.ProgressBar2.setObserver([&] { positions.push_back(main.ProgressBar2.position()); });

  main.BuildAppresArcResTable("Arcres01");

  // Each table numbers its own residents; a text known to no item gives 0.
  EXPECT_EQ(newRecords("ARCRES01.DB"),
            (std::vector<Row>{resident(1, 7, {{3, number(0)}, {5, text("First")}}),
                              resident(2, 7, {{5, text("Second")}}),
                              resident(3, 3, {{5, text("Third")}, {7, number(0)}})}));
  EXPECT_EQ(main.ProgressBar2.max(), 4);
  // Zeroed, sized, one step per record (the keyless one too), then 100 as far as the bar goes.
  EXPECT_EQ(positions, (std::vector<int>{0, 0, 1, 2, 3, 4, 4}));
}

TEST_F(BuildAppresArcResTablesTest, AllFiveTablesWithMissingOnesRemovedFromTheNewFolder) {
  writeOldTable("APPRES", {{{"KeyNo", number(10)}, {"Surname", text("Resident")}}});
  writeArchive("ARCRES01", {{{"KeyNo", number(1)}, {"Surname", text("One")}}});
  writeArchive("ARCRES02", {});
  writeArchive("ARCRES04", {{{"KeyNo", number(4)}, {"Surname", text("Four")}}, {{"KeyNo", number(5)}}});
  writeArchive("ARCRES05", {{{"KeyNo", number(6)}}});
  app::TMain& main = preparedWindow();
  // The prepared new folder already holds this table, so its absence after the run shows that the
  // step removed it.
  ASSERT_FALSE(newFilesOf("ARCRES03").empty());

  main.DoalltheAppresArcResTables();

  // ARCRES02 is empty yet logs a start and a finish; ARCRES03 has no old table and logs nothing.
  EXPECT_EQ(logEvents(), (std::vector<std::string>{"Started Appres", "Finished Appres", "Started Arcres01",
                                                   "Finished Arcres01", "Started Arcres02", "Finished Arcres02",
                                                   "Started Arcres04", "Finished Arcres04"}));
  EXPECT_TRUE(newFilesOf("ARCRES03").empty());
  EXPECT_TRUE(newFilesOf("ARCRES05").empty());
  EXPECT_EQ(newRecords("APPRES.DB"), (std::vector<Row>{resident(1, 10, {{5, text("Resident")}})}));
  EXPECT_EQ(newRecords("ARCRES01.DB"), (std::vector<Row>{resident(1, 1, {{5, text("One")}})}));
  EXPECT_TRUE(newRecords("ARCRES02.DB").empty());
  EXPECT_EQ(newRecords("ARCRES04.DB"),
            (std::vector<Row>{resident(1, 4, {{5, text("Four")}}), resident(2, 5)}));
  // Tables beyond the fourth archive are left as they were.
  EXPECT_EQ(oldRecords("ARCRES05.DB")[0].size(), 29u);
  // The thirtieth field is the added CTaxExempt, the mark of an old table the step has worked on.
  EXPECT_EQ(oldRecords("ARCRES04.DB")[0].size(), 30u);
  EXPECT_EQ(main.ProgressBar1.position(), 50);
  // Left from the last table converted, ARCRES04 with its two records.
  EXPECT_EQ(main.ProgressBar2.max(), 2);
  EXPECT_FALSE(main.Table6.active());
  // Table6 ends on the residents table although ARCRES04 was converted last.
  EXPECT_EQ(main.Table6.tableName(), "appres.db");
}

TEST_F(BuildAppresArcResTablesTest, WithoutOldResidentsTheNewResidentsTableGoesAndArchivesStillConvert) {
  writeOldTable("APPRES", {});
  writeArchive("ARCRES02", {{{"KeyNo", number(8)}, {"Surname", text("Gone")}}});
  app::TMain& main = preparedWindow();
  // The folder was chosen as old data by its residents table, which then goes.
  for (const char* file : {"APPRES.DB", "APPRES.PX", "APPRES.MB"}) fs::remove(old_ / file);
  // Present before the run, so the same check afterwards proves a removal by the step.
  ASSERT_FALSE(newFilesOf("APPRES").empty());

  main.DoalltheAppresArcResTables();

  EXPECT_TRUE(newFilesOf("APPRES").empty());
  EXPECT_TRUE(newFilesOf("ARCRES01").empty());
  // Old key 8 becomes new key 1: an archive converts without a residents table beside it.
  EXPECT_EQ(newRecords("ARCRES02.DB"), (std::vector<Row>{resident(1, 8, {{5, text("Gone")}})}));
  EXPECT_EQ(logEvents(), (std::vector<std::string>{"Started Arcres02", "Finished Arcres02"}));
}

}  // namespace
}  // namespace dorven::steps
