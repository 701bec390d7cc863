// The version 4 rooms built from a real version 2 rooms table, with the item
// numbers of their texts.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using app::testing::StepFixture;

engine::Value text(const char* value) { return std::string(value); }
engine::Value number(std::int64_t value) { return value; }
const engine::Value blank;

class BuildApproomsTableTest : public StepFixture {};

TEST_F(BuildApproomsTableTest, CarriesEachRoomWithTheCodesOfItsTextsAsStored) {
  const sample::TableFormat unkeyed{.keyed = false};
  writeOldTable("APPROOMS",
                {{{"UNIT_ID", text("A1")}, {"SITE", text("Main Site")}, {"BLDG_NAME", text("North")},
                  {"FLAT_NO", text("1")}, {"ROOM_NO", text("2")}, {"UNIT_TYPE", text("Single")},
                  {"TEL_NO", text("01234 5678")}, {"UNIT_NOTES", text("Has a view of the park")},
                  {"SPARE1", text("spare")}, {"FLOORNO", text("G")}, {"UNIT_REPORTNOTES", text("Report")},
                  {"Kitchen", text("New")}, {"DoorKeyNo", text("K1")}, {"StdRentpm", engine::Value(400.0)}},
                 {{"SITE", text("Main Site")}, {"ROOM_NO", text("9")}},  // no UNIT_ID: not carried over
                 {{"UNIT_ID", text("A3")}, {"BLDG_NAME", text("N.")}, {"UNIT_TYPE", text(" Double")}},
                 {{"UNIT_ID", text("A4")}, {"SITE", text("MAIN SITE")}, {"BLDG_NAME", text("north")},
                  {"UNIT_TYPE", text("single ")}, {"ROOM_NO", text("4")}}},
                unkeyed);
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  main.BuildItemsTable();
  // Items: list 11 Double 1, Single 2; list 10 N 3, North 4; list 9 Main Site 5.
  std::vector<std::pair<int, int>> bar;  // position and maximum after each change
  main.ProgressBar2.setObserver([&] { bar.emplace_back(main.ProgressBar2.position(), main.ProgressBar2.max()); });
  main.Memo1.clear();

  main.BuildApproomsTable();

  EXPECT_EQ(newRecords("APPROOMS.DB"),
            (std::vector<std::vector<engine::Value>>{
                {text("A1"), text("1"), text("2"), text("01234 5678"), text("Has a view of the park"), text("G"),
                 text("Report"), text("K1"), number(5), number(4), number(2)},
                // Blank site: blank code; "N." and " Double" find no item as stored.
                {text("A3"), blank, blank, blank, blank, blank, blank, blank, blank, number(0), number(0)},
                {text("A4"), blank, text("4"), blank, blank, blank, blank, blank, number(5), number(4), number(2)},
            }));
  // The bar counts every room, the skipped one too; 100 stops at the maximum.
  EXPECT_EQ(bar, (std::vector<std::pair<int, int>>{{0, 100}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {4, 4}}));
  EXPECT_FALSE(main.Table4.active());
  EXPECT_FALSE(main.Table5.active());
  ASSERT_EQ(main.Memo1.lines().size(), 2u);
  EXPECT_EQ(main.Memo1.lines()[0], "Started Approoms 14:03:27");
  EXPECT_EQ(main.Memo1.lines()[1], "Finished Approoms 14:03:27");
}

TEST_F(BuildApproomsTableTest, RoomsWhoseTextsHaveNoItemGetZeroAndAnEmptyTableAppendsNothing) {
  writeOldTable("APPROOMS", {{{"UNIT_ID", text("B1")}, {"SITE", text("Annex")}, {"BLDG_NAME", text("Tower")},
                              {"UNIT_TYPE", text("Flat")}}});
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  // No items built: every text looks up nothing.
  main.BuildApproomsTable();
  EXPECT_EQ(newRecords("APPROOMS.DB"),
            (std::vector<std::vector<engine::Value>>{
                {text("B1"), blank, blank, blank, blank, blank, blank, blank, number(0), number(0), number(0)}}));

  main.Table4.close();
  writeOldTable("APPROOMS", {});
  main.Memo1.clear();
  main.BuildApproomsTable();
  EXPECT_EQ(newRecords("APPROOMS.DB").size(), 1u);
  EXPECT_EQ(main.Memo1.lines().size(), 2u);
  EXPECT_EQ(main.ProgressBar2.max(), 0);
}

}  // namespace
}  // namespace dorven::steps
