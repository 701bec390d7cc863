// The lookup items built from real version 2 tables into the real version 4
// template, and Getcode against a search of the items file from its start.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/testing/StepFixture.h"
#include "common/Procsfx.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::steps {
namespace {

using app::testing::OldRecord;
using app::testing::StepFixture;
using tables::Variant;

std::string text(const engine::Value& value) { return engine::isNull(value) ? "" : std::get<std::string>(value); }
std::int64_t integer(const engine::Value& value) { return engine::isNull(value) ? 0 : std::get<std::int64_t>(value); }

class BuildItemsTableTest : public StepFixture {
 protected:
  // The items file as (ItemType, Item, Keyno), in table order.
  std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> items() const {
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> rows;
    for (const auto& record : newRecords("APPITEMS.DB"))
      rows.emplace_back(integer(record[0]), text(record[1]), integer(record[2]));
    return rows;
  }

  // The code by the plain definition: the first record of the list whose
  // text equals the normal form of the text sought, read from the file.
  std::int64_t searchedCode(std::int64_t itemType, const std::string& sought) const {
    const std::string wanted = CapitaliseWords(sought);
    for (const auto& [type, item, keyno] : items())
      if (type == itemType && item == wanted) return keyno;
    return 0;
  }

  // The log without the times at the ends of its lines.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (std::string line : window().Memo1.lines()) {
      const std::string time = " 14:03:27";
      if (line.size() >= time.size() && line.compare(line.size() - time.size(), time.size(), time) == 0)
        line.erase(line.size() - time.size());
      lines.push_back(line);
    }
    return lines;
  }

  static OldRecord resident(std::int64_t key, std::vector<std::pair<std::string, std::string>> texts) {
    OldRecord record{{"KeyNo", key}};
    for (auto& [field, value] : texts) record[field] = value;
    return record;
  }
};

TEST_F(BuildItemsTableTest, BuildsEveryListInOrderWithCleanedValuesAndRentLast) {
  writeOldTable("APPROOMS", {{{"UNIT_ID", std::string("R1")}, {"UNIT_TYPE", std::string("single room")},
                              {"BLDG_NAME", std::string(" North Block.")}, {"SITE", std::string("main site")}},
                             {{"UNIT_ID", std::string("R2")}, {"UNIT_TYPE", std::string("SINGLE ROOM ")},
                              {"BLDG_NAME", std::string("...")}, {"SITE", std::string("  ")}}});
  writeOldTable("APPRES", {resident(1, {{"Title", "mr"}, {"Dep", "physics"}, {"Cat", "pg"}, {"HowPay", "Cash"}}),
                           resident(2, {{"Title", "MR."}, {"Dep", "PHYSICS."}, {"EmployOrg", "The Univ"},
                                        {"StaffGrp", "Ac"}, {"TenAg", "assured shorthold"}}),
                           resident(3, {{"Title", " Mr "}, {"Cat", "P.G"}, {"HowPay", "cheque"}}),
                           resident(4, {{"Title", "Dr"}})});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();

  using Item = std::tuple<std::int64_t, std::string, std::int64_t>;
  EXPECT_EQ(items(), (std::vector<Item>{{11, "Single Room", 1},
                                        {10, "North Block", 2},
                                        {3, "Physics", 3},
                                        {4, "The Univ", 4},
                                        {5, "P.G", 5},
                                        {5, "PG", 6},
                                        {1, "Cash", 7},
                                        {1, "Cheque", 8},
                                        {9, "Main Site", 9},
                                        {7, "AC", 10},
                                        {6, "Assured Shorthold", 11},
                                        {8, "DR", 12},
                                        {8, "MR", 13},
                                        {2, "Rent", 14}}));
  EXPECT_EQ(main.ProgressBar2.position(), 100);
  EXPECT_TRUE(main.Table1.active());
  EXPECT_FALSE(main.Query2.active());
  EXPECT_EQ(logLines().back(), "Finished Appitems");
}

TEST_F(BuildItemsTableTest, LogsEachListWithItsNumberedLinesAndARepeatOnlyOnce) {
  writeOldTable("APPROOMS", {});
  writeOldTable("APPRES", {resident(1, {{"HowPay", "cash"}}), resident(2, {{"HowPay", "CASH."}}),
                           resident(3, {{"HowPay", "Standing order"}}), resident(4, {{"HowPay", " . "}})});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();

  const std::vector<std::string> log = logLines();
  const auto begin = std::find(log.begin(), log.end(), "Started Item - Howpay ");
  const auto end = std::find(log.begin(), log.end(), "Finished Item - Howpay");
  ASSERT_NE(begin, log.end());
  ASSERT_NE(end, log.end());
  EXPECT_EQ(std::vector<std::string>(begin, end + 1),
            (std::vector<std::string>{"Started Item - Howpay ",
                                      "Started 1 1 Cash", "Started 1 2 Cash", "Started 1 3 Cash",
                                      "Started 1 4 Cash", "Started 1 5 Cash", "Finished 1 6 Cash",
                                      "Started 1 1 Standing Order", "Started 1 2 Standing Order",
                                      "Started 1 3 Standing Order", "Started 1 4 Standing Order",
                                      "Started 1 5 Standing Order", "Finished 1 6 Standing Order",
                                      "Finished Item - Howpay"}));
  // A list without values still logs its start and end.
  const auto site = std::find(log.begin(), log.end(), "Started Item - Site ");
  ASSERT_NE(site, log.end());
  EXPECT_EQ(*(site + 1), "Finished Item - Site");
  const auto first = std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("Started Item - ", 0) == 0; });
  EXPECT_EQ(*first, "Started Item - UNIT_TYPE ");
}

// Repeats are recognised only against the value just before: texts that the
// query keeps apart but the normal form makes equal give one item when they
// follow each other, and two when another value comes between them.
TEST_F(BuildItemsTableTest, ARepeatCountsOnlyRightAfterItsTwin) {
  writeOldTable("APPROOMS", {{{"UNIT_ID", std::string("R1")}, {"UNIT_TYPE", std::string("flat")}},
                             {{"UNIT_ID", std::string("R2")}, {"UNIT_TYPE", std::string("flat\t")}},
                             {{"UNIT_ID", std::string("R3")}, {"BLDG_NAME", std::string("tower")}},
                             {{"UNIT_ID", std::string("R4")}, {"BLDG_NAME", std::string("tower\x05x")}},
                             {{"UNIT_ID", std::string("R5")}, {"BLDG_NAME", std::string("tower\t")}}});
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();

  using Item = std::tuple<std::int64_t, std::string, std::int64_t>;
  EXPECT_EQ(items(), (std::vector<Item>{{11, "Flat", 1}, {10, "Tower", 2}, {10, "Tower\x05x", 3},
                                        {10, "Tower", 4}, {2, "Rent", 5}}));
}

TEST_F(BuildItemsTableTest, TextsThatCleanToNothingAndEmptyTablesGiveOnlyTheRentItem) {
  writeOldTable("APPROOMS", {});
  writeOldTable("APPRES", {resident(1, {{"Title", ". ."}, {"Cat", "   "}, {"Dep", " .. "}, {"HowPay", "."}})});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();
  using Item = std::tuple<std::int64_t, std::string, std::int64_t>;
  EXPECT_EQ(items(), (std::vector<Item>{{2, "Rent", 1}}));
  EXPECT_EQ(main.Getcode(2, "Rent"), 1);
  EXPECT_EQ(main.Getcode(2, "RENT"), 1);
  EXPECT_EQ(main.Getcode(8, "Rent"), 0);
}

TEST_F(BuildItemsTableTest, AValueTheItemFieldCannotTakeIsSkippedWithAWarning) {
  writeOldTable("APPROOMS", {});
  writeOldTable("APPRES", {resident(1, {{"Cat", "ug"}}), resident(2, {{"Cat", "postgrad"}}),
                           resident(3, {{"Cat", "staff"}})});
  app::TMain& main = preparedWindow();
  // An items table whose Item holds at most five characters.
  templates::TableLayout narrow = templates::builtInSchema().table(4, "APPITEMS");
  narrow.fields[1].sizeByte = 5;
  writeTable(new_, narrow, {});
  main.BuildItemsTable();

  using Item = std::tuple<std::int64_t, std::string, std::int64_t>;
  EXPECT_EQ(items(), (std::vector<Item>{{5, "Staff", 1}, {5, "UG", 2}, {2, "Rent", 3}}));
  const std::vector<std::string> log = logLines();
  const auto warning = std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("WARNING", 0) == 0; });
  ASSERT_NE(warning, log.end());
  EXPECT_NE(warning->find("\"Postgrad\""), std::string::npos) << *warning;
  EXPECT_EQ(*(warning - 2), "Started 5 1 Postgrad");
  EXPECT_EQ(*(warning - 1), "Started 5 2 Postgrad");
  EXPECT_EQ(*(warning + 1), "Finished 5 6 Postgrad");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("WARNING", 0) == 0; }), 1);
}

// A full disk under the items table is no fault of a value: the step ends at
// the first write that fails, instead of a warning for every value after it.
TEST_F(BuildItemsTableTest, AFullDiskEndsTheStepAtOnceWithoutAWarningPerValue) {
  writeOldTable("APPROOMS", {});
  std::vector<OldRecord> residents;
  for (std::int64_t key = 1; key <= 3000; ++key) residents.push_back(resident(key, {{"Dep", "dept " + std::to_string(key)}}));
  writeOldTable("APPRES", residents);
  app::TMain& main = preparedWindow();
  const std::shared_ptr<const platform::DriveMap> drives(std::shared_ptr<void>(), &drives_);
  platform::FaultyStorage full(platform::hostStorage());
  full.limitBytes(0);
  main.Database2.setFileSystem(full, drives);

  EXPECT_THROW(main.BuildItemsTable(), platform::IoError);
  try {
    main.CloseAllDatasets();
  } catch (const platform::IoError&) {
    // The items held in memory meet the full disk once more.
  }
  main.Database2.setFileSystem(platform::hostStorage(), drives);

  const std::vector<std::string> log = logLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("WARNING", 0) == 0; }), 0);
}

TEST_F(BuildItemsTableTest, GetcodeAnswersAsASearchFromTheFirstItem) {
  writeOldTable("APPROOMS", {{{"UNIT_ID", std::string("R1")}, {"SITE", std::string("N.")},
                              {"BLDG_NAME", std::string("st. john's road.")}}});
  writeOldTable("APPRES", {resident(1, {{"Title", "mr"}, {"Cat", "Visitor"}, {"Dep", "history"}})});
  app::TMain& main = preparedWindow();
  // Items the template might already hold, before the step adds its own.
  main.Table1.open();
  for (const auto& [type, item] : std::vector<std::pair<std::int64_t, std::string>>{
           {8, "MR"}, {0, "Zero"}, {12, "Outside"}, {-1, "History"}, {3, "History"}, {3, "History"}})
    main.Table1.appendRecord({Variant::integer(type), Variant::text(item)});
  main.BuildItemsTable();

  const std::vector<std::tuple<int, std::string, std::int64_t>> cases = {
      {8, "mr", 1},                       // the template's item comes first
      {8, "MR", 1},
      {8, "mr.", 0},                      // short texts keep their full stop or blank
      {8, " mr", 0},
      {8, "mr ", 0},
      {3, "History", 5},                  // a duplicate: the first wins
      {3, "HISTORY", 5},
      {3, "history ", 5},                 // longer: blanks at the end do not matter
      {3, "history.", 5},                 // nor one full stop at the end
      {3, " history", 0},                 // a blank at the start leaves it small
      {3, ".history", 0},
      {-1, "history", 4},
      {0, "Zero", 2},
      {12, "Outside", 3},
      {5, "Visitor", 0},                  // another list's text
      {9, "N.", 0},                       // the item was made without the full stop
      {9, "N", 0},                        // ... and is "N" of list 9, looked up as "N"
      {10, "St. John's Road", 0},
      {10, "st. john's road.", 0},
      {2, "Rent", 0},
      {2, "rent", 0},
      {11, "", 0},
      {8, "", 0},
  };
  for (const auto& [type, sought, expected] : cases) {
    SCOPED_TRACE(std::to_string(type) + " \"" + sought + "\"");
    EXPECT_EQ(main.Getcode(type, sought), searchedCode(type, sought));
  }
  // The expected figures pin the definition itself to the edge cases.
  EXPECT_EQ(main.Getcode(8, "mr"), 1);
  EXPECT_EQ(main.Getcode(3, "History"), 5);
  EXPECT_EQ(main.Getcode(8, "mr."), 0);
  EXPECT_EQ(main.Getcode(8, " mr"), 0);
  EXPECT_EQ(main.Getcode(3, "history."), 5);
  EXPECT_EQ(main.Getcode(3, " history"), 0);
  EXPECT_EQ(main.Getcode(9, "N"), searchedCode(9, "N"));
  EXPECT_NE(main.Getcode(9, "N"), 0);
  EXPECT_NE(main.Getcode(10, "st. john's road."), 0);
  EXPECT_NE(main.Getcode(2, "Rent"), 0);
  EXPECT_EQ(main.Getcode(13, "Rent"), 0);
}

TEST_F(BuildItemsTableTest, GetcodeSeesItemsWrittenOrReplacedAfterItsLastLookup) {
  writeOldTable("APPROOMS", {});
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();
  EXPECT_EQ(main.Getcode(5, "Visitor"), 0);

  main.Table1.appendRecord({Variant::integer(5), Variant::text("Visitor")});
  EXPECT_EQ(main.Getcode(5, "visitor"), 2);

  // Through another component on the same file.
  tables::Table other(main.Database2, "appitems");
  other.open();
  other.appendRecord({Variant::integer(5), Variant::text("Guest")});
  EXPECT_EQ(main.Getcode(5, "guest"), 3);

  // An edit moves the item.
  for (other.first(); !other.eof(); other.next())
    if (other.fieldByName("Item").asString() == "Visitor") {
      other.edit();
      other.fieldByName("ItemType").setValue(Variant::integer(6));
      other.post();
      break;
    }
  other.close();
  EXPECT_EQ(main.Getcode(5, "visitor"), 0);
  EXPECT_EQ(main.Getcode(6, "visitor"), 2);

  // A table closed, replaced outside the program and opened again.
  main.Table1.close();
  writeTable(new_, templates::builtInSchema().table(4, "APPITEMS"),
             {{{"ItemType", std::int64_t{6}}, {"Item", std::string("Fellow")}}});
  EXPECT_EQ(main.Getcode(6, "fellow"), 1);
  EXPECT_EQ(main.Getcode(6, "visitor"), 0);
}

}  // namespace
}  // namespace dorven::steps
