// A record loop asks for its fields by name on every record; the answers are
// remembered per open. Each open must answer with its own fields, whatever
// table or definitions an earlier open of the same object had.

#include <gtest/gtest.h>

#include <string>

#include "platform/AsciiCase.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

// An empty optional marks a position of an appended record that is given no value; SetUp uses it
// for the first field of people.
const std::optional<Variant> kOmitted;

class FieldLookup : public testing::TablesFixture {
 protected:
  // Each test starts from two files of one record each: people holds Ann with 1.5, other holds Zed
  // with 7, so the value read shows which table answered.
  void SetUp() override {
    testing::createPeople(dataFolder() / "PEOPLE.DB");
    Table people(database_, "people");
    people.open();
    people.appendRecord({kOmitted, Variant::text("Ann"), Variant::floating(1.5)});
    people.close();

    // The same names in another order and of other kinds.
    engine::TableDefinition other;
    other.fields = {{"Amount", engine::FieldKind::Long, 4}, {"Name", engine::FieldKind::Alpha, 10}};
    testing::createPeople(dataFolder() / "OTHER.DB", other);
    Table table(database_, "other");
    table.open();
    table.appendRecord({Variant::integer(7), Variant::text("Zed")});
  }
};

TEST_F(FieldLookup, EachOpenAnswersWithItsOwnFields) {
  Table table(database_, "people");
  table.open();
  // The last "Name" repeats the first after two other spellings, so one spelling is asked both for
  // the first time and again.
  for (const char* name : {"Name", "NAME", "name", "Name"}) EXPECT_EQ(table.fieldByName(name).asString(), "Ann") << name;
  EXPECT_DOUBLE_EQ(table.fieldByName("Amount").asFloat(), 1.5);
  EXPECT_NE(table.findField("Born"), nullptr);
  table.close();

  // The same object goes on to another table. Amount is the third value in people and the first in
  // other, a float there and a long here, so an answer kept from the earlier open would show in
  // both type and value.
  table.setTableName("other");
  table.open();
  for (const char* name : {"Name", "NAME", "name"}) EXPECT_EQ(table.fieldByName(name).asString(), "Zed") << name;
  EXPECT_EQ(table.fieldByName("Amount").dataType(), FieldType::Integer);
  EXPECT_EQ(table.fieldByName("Amount").asInteger(), 7);
  EXPECT_EQ(table.findField("Born"), nullptr);
  table.close();

  // The file still has Amount, but with definitions that name only Name the open must no longer
  // find it.
  table.setFieldDefs({{"Name", FieldType::String, 10}});
  table.open();
  EXPECT_EQ(table.fieldByName("name").asString(), "Zed");
  EXPECT_EQ(table.findField("Amount"), nullptr);
}

// Six names in eight mixes make 48 spellings, each asked twice. Bit c of mix decides letter c: mix
// 5 is binary 101, so Keyno is asked as KeYno.
TEST_F(FieldLookup, MoreSpellingsThanAreRememberedEachFindTheirOwnField) {
  Table table(database_, "people");
  table.open();
  const std::string names[] = {"Keyno", "Name", "Amount", "Born", "Member", "Notes"};
  // Every mix of small and capital letters of the first three, in turn.
  for (int mix = 0; mix < 8; ++mix)
    for (int step : {1, 5})
      for (int i = 0; i < 6; ++i) {
        // Step 1 visits 0 to 5 and step 5 visits 0, 5, 4, 3, 2, 1; as 5 and 6 share no factor,
        // both reach each name once.
        const std::string& name = names[(i * step) % 6];
        std::string asked = name;
        for (std::size_t c = 0; c < 3; ++c)
          asked[c] = (mix >> c) & 1 ? platform::upperAscii(asked[c]) : platform::lowerAscii(asked[c]);
        EXPECT_EQ(table.fieldByName(asked).fieldName(), name) << asked;
      }
}

TEST_F(FieldLookup, NamesAlikeInTheirFirstEightLettersEachFindTheirOwnField) {
  engine::TableDefinition spares;
  // Spare_Re is just the eight shared letters, and Spare_Res1 is the beginning of Spare_Res12, so
  // a match on a prefix alone would pick a wrong field.
  spares.fields = {{"Spare_Res1", engine::FieldKind::Long, 4},
                   {"Spare_Res2", engine::FieldKind::Long, 4},
                   {"Spare_Re", engine::FieldKind::Long, 4},
                   {"Spare_Res12", engine::FieldKind::Long, 4}};
  testing::createPeople(dataFolder() / "SPARES.DB", spares);
  Table table(database_, "spares");
  table.open();
  table.appendRecord({Variant::integer(1), Variant::integer(2), Variant::integer(3), Variant::integer(12)});
  const std::pair<const char*, int> asked[] = {{"Spare_Res1", 1}, {"Spare_Res2", 2},  {"Spare_Re", 3},
                                               {"SPARE_RES2", 2}, {"Spare_Res12", 12}, {"Spare_Res1", 1}};
  for (int round = 0; round < 3; ++round)
    for (const auto& [name, value] : asked) EXPECT_EQ(table.fieldByName(name).asInteger(), value) << name;
  // A missing name with the same eight letters must give null, not one of its neighbours.
  EXPECT_EQ(table.findField("Spare_Res3"), nullptr);
}

}  // namespace
}  // namespace dorven::tables
