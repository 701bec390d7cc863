/*
 * Checks writing through Table: appending, editing and deleting records, converting values to
 * their field's kind, and what other readers of the same file then see. Each test starts from an
 * empty people table and writes through one open Table. The result is checked on the current
 * record, through a second Table, or with the engine's reader. Queries and tables differ on
 * purpose: an open query keeps the result it was opened with, while another open Table picks up
 * changes when it next moves.
 */
#include <gtest/gtest.h>

#include "engine/TableReader.h"
#include "tables/DatabaseError.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

class TableWrite : public testing::TablesFixture {
 protected:
  void SetUp() override { testing::createPeople(dataFolder() / "people.db"); }

  // Opens a Table of its own, so the names come from the stored records in table order and do not
  // depend on where a test's own table stands.
  std::vector<std::string> names() {
    Table table(database_, "PEOPLE");
    table.open();
    std::vector<std::string> result;
    for (; !table.eof(); table.next()) result.push_back(table.fieldByName("Name").asString());
    return result;
  }
};

// An empty optional means that no value was given, which makes the auto-increment field take its
// next number. Variant() differs: it is a given value that is null.
const std::optional<Variant> kOmitted;

TEST_F(TableWrite, AppendNumbersOmittedAutoIncrementBlanksNullsAndMakesTheRecordCurrent) {
  Table table(database_, "people.db");
  table.open();
  // Fewer values than fields are allowed; Born, Member and Notes are not given and read back as
  // null below.
  table.appendRecord({kOmitted, Variant::text("Ann"), Variant::floating(12.5)});
  EXPECT_EQ(table.fieldByName("Keyno").asInteger(), 1);
  table.appendRecord({kOmitted, Variant::text("Bob"), Variant(), Variant::date(EncodeDate(1990, 5, 17)),
                      Variant::logical(true), Variant::text("likes tea")});
  EXPECT_FALSE(table.eof());
  EXPECT_EQ(table.fieldByName("Keyno").asInteger(), 2);
  EXPECT_EQ(table.fieldByName("Name").asString(), "Bob");
  EXPECT_TRUE(table.fieldByName("Amount").isNull());

  table.edit();
  // An integer given to a floating field is stored as 7.0, and post writes it before the table is
  // closed.
  table.fieldByName("Amount").setValue(Variant::integer(7));
  table.post();
  table.close();

  Table reread(database_, "People");
  reread.open();
  EXPECT_EQ(reread.recordCount(), 2);
  EXPECT_EQ(reread.fieldByName("Name").asString(), "Ann");
  EXPECT_DOUBLE_EQ(reread.fieldByName("Amount").asFloat(), 12.5);
  EXPECT_TRUE(reread.fieldByName("Born").isNull());
  EXPECT_TRUE(reread.fieldByName("Member").isNull());
  EXPECT_TRUE(reread.fieldByName("Notes").isNull());
  reread.next();
  EXPECT_EQ(reread.fieldByName("Keyno").asInteger(), 2);
  EXPECT_DOUBLE_EQ(reread.fieldByName("Amount").asFloat(), 7);
  EXPECT_EQ(reread.fieldByName("Born").asString(), "17/05/1990");
  EXPECT_TRUE(reread.fieldByName("Member").asBoolean());
  EXPECT_EQ(reread.fieldByName("Notes").asString(), "likes tea");
}

TEST_F(TableWrite, ValuesAreConvertedToTheirFieldsKind) {
  Table table(database_, "people");
  table.open();
  // Every value is of another type than its field. The date text is read day first, so 01/02/2003
  // becomes 1 February 2003.
  table.appendRecord({kOmitted, Variant::integer(42), Variant::text("3.25"), Variant::text("01/02/2003"),
                      Variant::text("True")});
  EXPECT_EQ(table.fieldByName("Name").asString(), "42");
  EXPECT_DOUBLE_EQ(table.fieldByName("Amount").asFloat(), 3.25);
  EXPECT_DOUBLE_EQ(table.fieldByName("Born").asDateTime(), EncodeDate(2003, 2, 1));
  EXPECT_TRUE(table.fieldByName("Member").asBoolean());
}

TEST_F(TableWrite, ATextTooLongForItsFieldNamesTheFieldAndWritesNothing) {
  Table table(database_, "people");
  table.open();
  try {
    table.appendRecord({kOmitted, Variant::text("Maximilianus")});
    FAIL();
  } catch (const FieldValueError& e) {
    EXPECT_NE(std::string(e.what()).find("'Name'"), std::string::npos) << e.what();
  }
  // The word lots is no number, so the whole append is refused although the name before it is
  // valid. The count of 0 covers both failed appends.
  EXPECT_THROW(table.appendRecord({kOmitted, Variant::text("Ann"), Variant::text("lots")}), FieldValueError);
  EXPECT_EQ(table.recordCount(), 0);

  table.appendRecord({kOmitted, Variant::text("Ann")});
  table.edit();
  // The length is checked when the value is set, before any post, and the field keeps its former
  // value.
  EXPECT_THROW(table.fieldByName("name").setValue(Variant::text("Annabella Smith")), FieldValueError);
  EXPECT_EQ(table.fieldByName("name").asString(), "Ann");
}

TEST_F(TableWrite, DeleteMakesTheFollowingRecordCurrent) {
  Table table(database_, "people");
  table.open();
  for (const char* name : {"Ann", "Bob", "Cy"}) table.appendRecord({kOmitted, Variant::text(name)});
  table.first();
  table.next();
  // Removes Bob, and Cy moves up to be current. Deleting Cy leaves no record after it, so the
  // table is at its end and its fields read as null.
  table.deleteRecord();
  EXPECT_EQ(table.fieldByName("Name").asString(), "Cy");
  table.deleteRecord();
  EXPECT_TRUE(table.eof());
  EXPECT_TRUE(table.fieldByName("Name").isNull());
  table.close();
  EXPECT_EQ(names(), std::vector<std::string>{"Ann"});
}

TEST_F(TableWrite, NextAfterAWriteGoesOnFromTheWrittenRecord) {
  Table table(database_, "people");
  table.open();
  for (const char* name : {"Ann", "Bob", "Cy"}) table.appendRecord({kOmitted, Variant::text(name)});
  table.first();
  table.edit();
  table.fieldByName("Amount").setValue(Variant::floating(1));
  table.post();
  // The write must not disturb the position: after posting Ann, next reaches Bob and neither
  // repeats Ann nor skips to Cy.
  table.next();
  EXPECT_EQ(table.fieldByName("Name").asString(), "Bob");
}

TEST_F(TableWrite, AnOpenQueryKeepsTheResultItWasOpenedWith) {
  Table table(database_, "people");
  table.open();
  table.appendRecord({kOmitted, Variant::text("Ann")});
  table.appendRecord({kOmitted, Variant::text("Bob")});

  Query query(database_);
  query.setSql({"select name from people"});
  query.open();
  // One record is added and one removed, so old and new results both count 2. The names tell them
  // apart: Ann and Bob for the open query, Bob first for a fresh one.
  table.appendRecord({kOmitted, Variant::text("Cy")});
  table.first();
  table.deleteRecord();

  EXPECT_EQ(query.recordCount(), 2);
  std::vector<std::string> seen;
  for (query.first(); !query.eof(); query.next()) seen.push_back(query.fieldByName("name").asString());
  EXPECT_EQ(seen, (std::vector<std::string>{"Ann", "Bob"}));

  Query fresh(database_);
  fresh.setSql({"select name from people"});
  fresh.open();
  EXPECT_EQ(fresh.fieldByName("name").asString(), "Bob");
  EXPECT_EQ(fresh.recordCount(), 2);
}

TEST_F(TableWrite, AQueryStreamingHalfWayTakesItsCopyFromWhereItStood) {
  Table table(database_, "people");
  table.open();
  for (const char* name : {"Ann", "Bob", "Cy"}) table.appendRecord({kOmitted, Variant::text(name)});
  Query query(database_);
  query.setSql({"select * from people"});
  query.open();
  // The query stands on Bob when Ann and then Bob are deleted. It must still show Bob, go on to Cy
  // and then end, as if nothing had been removed.
  query.next();
  table.first();
  table.deleteRecord();
  table.deleteRecord();
  EXPECT_EQ(query.fieldByName("Name").asString(), "Bob");
  query.next();
  EXPECT_EQ(query.fieldByName("Name").asString(), "Cy");
  query.next();
  EXPECT_TRUE(query.eof());
}

TEST_F(TableWrite, TextsAreWrittenInTheTablesCodePage) {
  engine::TableDefinition definition = testing::peopleDefinition();
  definition.codePage = 850;
  testing::createPeople(dataFolder() / "dos.db", definition);
  Table table(database_, "dos");
  table.open();
  // The byte E9 is é in the Windows Western code page, and code page 850 has that letter at 82.
  // The Table converts both ways, while the raw reader below shows the stored byte.
  table.appendRecord({kOmitted, Variant::text("caf\xe9")});
  table.close();
  table.open();
  EXPECT_EQ(table.fieldByName("Name").asString(), "caf\xe9");
  engine::TableReader raw(platform::hostStorage(), dataFolder() / "dos.db");
  auto records = raw.records();
  ASSERT_TRUE(records.next());
  EXPECT_EQ(std::get<std::string>(raw.value(records.record(), 1)), "caf\x82");
}

}  // namespace
}  // namespace dorven::tables

namespace dorven::tables {
namespace {

TEST_F(TableWrite, AnotherTableOnTheSameFileSeesChangesFromItsNextMove) {
  Table writer(database_, "people");
  // Two tables are open on one file under differently written names, each with its own position.
  Table reader(database_, "PEOPLE.DB");
  writer.open();
  for (const char* name : {"Ann", "Bob"}) writer.appendRecord({kOmitted, Variant::text(name)});
  reader.open();
  EXPECT_EQ(reader.fieldByName("Name").asString(), "Ann");
  writer.appendRecord({kOmitted, Variant::text("Cy")});
  writer.first();
  writer.deleteRecord();
  EXPECT_EQ(reader.recordCount(), 2);
  // The reader stood on the first record, Ann. With Ann deleted Bob is first, so the next move
  // lands on Cy, and first() then finds Bob.
  reader.next();
  EXPECT_EQ(reader.fieldByName("Name").asString(), "Cy");
  reader.first();
  EXPECT_EQ(reader.fieldByName("Name").asString(), "Bob");

  reader.edit();
  reader.fieldByName("Amount").setValue(Variant::floating(5));
  reader.post();
  writer.first();
  EXPECT_DOUBLE_EQ(writer.fieldByName("Amount").asFloat(), 5);
  writer.appendRecord({kOmitted, Variant::text("Dee")});
  // Ann, Bob and Cy took 1 to 3, so Dee gets 4: deleting Ann does not free a number, and the post
  // through the other table does not disturb the count.
  EXPECT_EQ(writer.fieldByName("Keyno").asInteger(), 4);
  EXPECT_EQ(names(), (std::vector<std::string>{"Bob", "Cy", "Dee"}));
}

}  // namespace
}  // namespace dorven::tables
