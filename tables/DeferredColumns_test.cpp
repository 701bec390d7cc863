// A table or query reads a record's fields when they are asked for, yet the
// record behaves as if read whole when it was reached: its values stay those of that
// moment whatever is written to the table since, and an edit posts every
// field, read or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

const std::optional<Variant> kOmitted;

class DeferredColumns : public testing::TablesFixture {
 protected:
  void SetUp() override {
    testing::createPeople(dataFolder() / "PEOPLE.DB");
    Table table(database_, "people");
    table.open();
    for (int i = 1; i <= 3; ++i)
      table.appendRecord({kOmitted, Variant::text(kNames[i - 1]), Variant::floating(1.5 * i),
                          Variant::date(EncodeDate(1990, 1, i)), Variant::logical(i % 2 == 0),
                          Variant::text(std::string(kNames[i - 1]) + "'s notes")});
  }

  // Every field of the current record as text.
  static std::vector<std::string> record(Table& table) {
    std::vector<std::string> values;
    for (const auto& field : table.fields()) values.push_back(field->isNull() ? "<blank>" : field->asString());
    return values;
  }

  static constexpr const char* kNames[] = {"Ann", "Bob", "Cy"};
  const std::vector<std::string> bob_{"2", "Bob", "3", "02/01/1990", "True", "Bob's notes"};
};

TEST_F(DeferredColumns, ARecordKeepsItsValuesWhenTheTableChangesUnderIt) {
  Table reader(database_, "people");
  reader.open();
  reader.next();  // on Bob, nothing read yet

  Table writer(database_, "people");
  writer.open();
  writer.deleteRecord();  // Ann: Bob's bytes move in the file
  writer.appendRecord({kOmitted, Variant::text("Dee")});
  writer.close();

  EXPECT_EQ(record(reader), bob_);
}

TEST_F(DeferredColumns, AnEditPostsTheFieldsThatWereNotRead) {
  Table table(database_, "people");
  table.open();
  table.next();
  ASSERT_EQ(table.fieldByName("Name").asString(), "Bob");
  table.edit();
  table.fieldByName("Amount").setValue(Variant::floating(9.25));
  table.post();
  table.close();

  table.open();
  table.next();
  std::vector<std::string> expected = bob_;
  expected[2] = "9.25";
  EXPECT_EQ(record(table), expected);
}

// A query's rows come one after another from a forward result: the last row
// stays current at the end, though the result has moved past it (here past
// a record its condition leaves out, too).
TEST_F(DeferredColumns, AQueryAtItsEndStillGivesTheLastRowsUnreadFields) {
  struct Case {
    const char* name;
    bool tableChangedAfterTheEnd;
  } cases[] = {{"streaming", false}, {"fixed copy", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Query query(database_);
    query.setSql({"select * from people where Amount < 4"});
    query.open();
    std::vector<std::string> names;
    for (query.first(); !query.eof(); query.next()) names.push_back(query.fieldByName("Name").asString());
    ASSERT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
    if (c.tableChangedAfterTheEnd) {
      Table writer(database_, "people");
      writer.open();
      writer.deleteRecords([] { return true; });
      writer.close();
    }
    std::vector<std::string> values;
    for (const auto& field : query.fields()) values.push_back(field->asString());
    EXPECT_EQ(values, bob_);
    query.first();
    EXPECT_EQ(query.fieldByName("Name").asString(), "Ann");  // the result stays as it was opened
  }
}

TEST_F(DeferredColumns, AQueryRowKeepsItsValuesWhenTheTableChangesUnderIt) {
  Query query(database_);
  query.setSql({"select * from people"});
  query.open();
  query.next();  // on Bob, nothing read yet

  Table writer(database_, "people");
  writer.open();
  writer.deleteRecord();
  writer.appendRecord({kOmitted, Variant::text("Dee")});
  writer.close();

  std::vector<std::string> values;
  for (const auto& field : query.fields()) values.push_back(field->isNull() ? "<blank>" : field->asString());
  EXPECT_EQ(values, bob_);
  query.next();
  EXPECT_EQ(query.fieldByName("Name").asString(), "Cy");
}

}  // namespace
}  // namespace dorven::tables
