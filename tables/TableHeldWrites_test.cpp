// An open table keeps one engine writer, which holds its changes; whatever
// opens the same file in this program still sees every change made before.

#include <gtest/gtest.h>

#include "engine/TableReader.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

// The tests write through Table objects on a people table that SetUp creates for each one, then
// read the result back by another route: a raw engine reader, a query or another Table. Where the
// writing table is still open, opening the file a second time is what makes its held changes
// visible. Values are passed in field order, and kOmitted leaves a field as a new record has it,
// so the first field numbers itself.
const std::optional<Variant> kOmitted;

class TableHeldWrites : public testing::TablesFixture {
 protected:
  void SetUp() override { testing::createPeople(dataFolder() / "people.db"); }

  std::vector<std::string> namesInFile() {
    engine::TableReader raw(platform::hostStorage(), dataFolder() / "people.db");
    std::vector<std::string> names;
    // Field numbers start at 0, so 1 is Name here, the second value given to appendRecord.
    for (auto records = raw.records(); records.next();)
      names.push_back(std::get<std::string>(raw.value(records.record(), 1)));
    return names;
  }

  std::vector<std::string> namesByQuery() {
    Query query(database_);
    query.setSql({"select name from people"});
    query.open();
    std::vector<std::string> names;
    for (; !query.eof(); query.next()) names.push_back(query.fieldByName("name").asString());
    return names;
  }
};

TEST_F(TableHeldWrites, EveryReaderOfTheFileSeesAppendsOfATableStillOpen) {
  Table table(database_, "people");
  table.open();
  for (const char* name : {"Ann", "Bob", "Cy"}) table.appendRecord({kOmitted, Variant::text(name)});
  // Checked before anything else opens the file, so the counts come from the table's own writer
  // while it may still hold the records.
  EXPECT_EQ(table.header().numRecords, 3u);
  EXPECT_EQ(table.header().autoIncrement, 3u);
  const std::vector<std::string> three = {"Ann", "Bob", "Cy"};
  EXPECT_EQ(namesInFile(), three);
  EXPECT_EQ(namesByQuery(), three);

  // Appends again after the readers above have opened the file, so the writer must carry on from
  // there. The sixth value is Notes.
  table.appendRecord({kOmitted, Variant::text("Dee"), kOmitted, kOmitted, kOmitted, Variant::text(std::string(300, 'n'))});
  Table other(database_, "PEOPLE");
  other.open();
  EXPECT_EQ(other.recordCount(), 4);
  EXPECT_EQ(namesInFile().back(), "Dee");
  for (other.first(); !other.eof() && other.fieldByName("Name").asString() != "Dee";) other.next();
  EXPECT_EQ(other.fieldByName("Notes").asString(), std::string(300, 'n')) << "a blob held with the record";
  EXPECT_EQ(table.recordCount(), 4);
}

TEST_F(TableHeldWrites, TwoTablesWritingTheSameFileInTurnLoseNothing) {
  Table first(database_, "people");
  Table second(database_, "people");
  first.open();
  second.open();
  first.appendRecord({kOmitted, Variant::text("Ann"), kOmitted, kOmitted, kOmitted, Variant::text(std::string(100, 'a'))});
  second.appendRecord({kOmitted, Variant::text("Bob"), kOmitted, kOmitted, kOmitted, Variant::text(std::string(100, 'b'))});
  first.appendRecord({kOmitted, Variant::text("Cy")});
  // Ann took 1 and Bob, written through the other object, took 2; a count kept only by the first
  // table would give 2 here.
  EXPECT_EQ(first.fieldByName("Keyno").asInteger(), 3);
  // The table that did not write last closes first, and its close must not undo Cy.
  second.close();
  first.close();

  Table reread(database_, "people");
  reread.open();
  std::vector<std::string> names;
  std::vector<std::string> notes;
  for (; !reread.eof(); reread.next()) {
    names.push_back(reread.fieldByName("Name").asString());
    notes.push_back(reread.fieldByName("Notes").asString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(notes, (std::vector<std::string>{std::string(100, 'a'), std::string(100, 'b'), ""}));
}

TEST_F(TableHeldWrites, EditsPostedInAScanReachTheFileAndTheScanGoesOn) {
  Table table(database_, "people");
  table.open();
  for (int i = 0; i < 300; ++i) table.appendRecord({kOmitted, Variant::text(std::to_string(i))});
  int visited = 0;
  // Record i, from 0, gets Amount i; a post that moved the scan would change the count or the
  // pairing checked below.
  for (table.first(); !table.eof(); table.next(), ++visited) {
    table.edit();
    table.fieldByName("Amount").setValue(Variant::integer(visited));
    table.post();
  }
  EXPECT_EQ(visited, 300);
  engine::TableReader raw(platform::hostStorage(), dataFolder() / "people.db");
  int expected = 0;
  for (auto records = raw.records(); records.next(); ++expected)
    EXPECT_DOUBLE_EQ(std::get<double>(raw.value(records.record(), 2)), expected);
  // Without this, a reader that found no records would pass the loop unchecked.
  EXPECT_EQ(expected, 300);
}

}  // namespace
}  // namespace dorven::tables
