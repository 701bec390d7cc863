/*
 * Runs batch moves between small tables in the fixture's data folder and checks what they leave
 * behind: records and their order, the moved count, the auto-increment counter and the index file.
 * The first fixture moves between tables without a key, the second into or out of a keyed one. A
 * test fills its tables, executes a move, then reads the table back by name through a separate
 * Table object, so it compares what was stored rather than the state of the objects used in the
 * move.
 */
#include "tables/BatchMove.h"

#include <gtest/gtest.h>

#include "tables/Query.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

// An empty optional, which leaves the field without a value in appendRecord; for Keyno the table's
// counter then supplies the number.
const std::optional<Variant> kOmitted;

class BatchMoveTest : public testing::TablesFixture {
 protected:
  // The keys go in as 5, 9, 7, so stored order differs from key order and the highest key is not
  // the last one.
  void SetUp() override {
    testing::createPeople(dataFolder() / "people.db");
    Table people(database_, "people");
    people.open();
    people.appendRecord({Variant::integer(5), Variant::text("Ann"), Variant::floating(1.5),
                         Variant::date(EncodeDate(2001, 1, 31)), Variant::logical(true), Variant::text("a note")});
    people.appendRecord({Variant::integer(9), Variant::text("Bob")});
    people.appendRecord({Variant::integer(7), Variant::text("Cy"), Variant::floating(3)});
  }

  struct Row {
    std::int64_t keyno;
    std::string name;
    bool operator==(const Row&) const = default;
  };
  // Compares by position, the first two fields alone; differences in the other four need their own
  // checks.
  std::vector<Row> rows(const std::string& table) {
    Table t(database_, table);
    t.open();
    std::vector<Row> result;
    for (; !t.eof(); t.next()) result.push_back({t.fields()[0]->asInteger(), t.fields()[1]->asString()});
    return result;
  }
};

TEST_F(BatchMoveTest, CopyCreatesTheDestinationFromTheSourceFieldsAndCopiesValuesAsStored) {
  // An index file left beside the destination would not fit the new unkeyed table, so the move has
  // to remove it.
  scratch_.file("data/ARCRES01.PX", "a stale index");
  testing::createPeople(dataFolder() / "ARCRES01.DB");
  Query selected(database_);
  selected.setSql({"select * from people where keyno > 6"});
  Table archive(database_, "ARCRES01.DB");
  BatchMove move(selected, archive, BatchMode::Copy);
  move.execute();
  EXPECT_EQ(move.movedCount(), 2);
  // The query was closed before the move, so the move opens it and closes it again.
  EXPECT_FALSE(selected.active());
  EXPECT_FALSE(std::filesystem::exists(dataFolder() / "ARCRES01.PX"));

  archive.open();
  ASSERT_EQ(archive.fields().size(), 6u);
  EXPECT_EQ(archive.fieldByName("Keyno").dataType(), FieldType::AutoInc);
  EXPECT_EQ(archive.fieldByName("Name").size(), 10);
  EXPECT_EQ(archive.fieldByName("Notes").dataType(), FieldType::Memo);
  EXPECT_EQ(archive.header().keyed(), false);
  // The counter follows the highest value copied, 9 for Bob, and not the last, 7 for Cy.
  EXPECT_EQ(archive.header().autoIncrement, 9u);
  archive.close();
  EXPECT_EQ(rows("ARCRES01"), (std::vector<Row>{{9, "Bob"}, {7, "Cy"}}));
}

TEST_F(BatchMoveTest, AppendKeepsAutoIncrementValuesAndRaisesTheCounter) {
  testing::createPeople(dataFolder() / "target.db");
  Table target(database_, "target");
  target.open();
  // The table is new, so Dee gets number 1.
  target.appendRecord({kOmitted, Variant::text("Dee")});
  target.close();

  Table people(database_, "people");
  BatchMove move(people, target, BatchMode::Append);
  move.execute();
  EXPECT_EQ(rows("target"), (std::vector<Row>{{1, "Dee"}, {5, "Ann"}, {9, "Bob"}, {7, "Cy"}}));

  target.open();
  target.appendRecord({kOmitted, Variant::text("Eve")});
  // Keys 5, 9 and 7 were copied as they were, so the next number is 9 + 1 = 10.
  EXPECT_EQ(target.fieldByName("Keyno").asInteger(), 10);
  // The second record is Ann, the one source record with a date and a memo.
  target.first();
  target.next();
  EXPECT_EQ(target.fieldByName("Notes").asString(), "a note");
  EXPECT_DOUBLE_EQ(target.fieldByName("Born").asDateTime(), EncodeDate(2001, 1, 31));
}

// Without a key nothing can be matched, so running the move twice stores the three records twice:
// 3 + 3 = 6.
TEST_F(BatchMoveTest, AppendUpdateWithoutAKeyAppends) {
  Table people(database_, "people");
  testing::createPeople(dataFolder() / "copy.db");
  Table copy(database_, "copy");
  BatchMove move(people, copy, BatchMode::AppendUpdate);
  move.execute();
  move.execute();
  EXPECT_EQ(rows("copy").size(), 6u);
}

// Bob agrees in every field, blank ones included, and goes. Cy has 99 where people holds 3, so he
// stays, and the count is 1 although the source has two records.
TEST_F(BatchMoveTest, DeleteWithoutAKeyRemovesOnlyRecordsEqualInEveryField) {
  testing::createPeople(dataFolder() / "doomed.db");
  Table doomed(database_, "doomed");
  doomed.open();
  doomed.appendRecord({Variant::integer(9), Variant::text("Bob")});
  doomed.appendRecord({Variant::integer(7), Variant::text("Cy"), Variant::floating(99)});
  doomed.close();

  Table people(database_, "people");
  BatchMove move(doomed, people, BatchMode::Delete);
  move.execute();
  EXPECT_EQ(move.movedCount(), 1);
  EXPECT_EQ(rows("people"), (std::vector<Row>{{5, "Ann"}, {7, "Cy"}}));
}

// The query selects keys 5 and 7 from the very table they are deleted from. Its count stays 2
// afterwards, and having been open before the move it is still open.
TEST_F(BatchMoveTest, AQuerySourceOnTheDestinationKeepsItsResultWhileRecordsGo) {
  Query selected(database_);
  selected.setSql({"select * from people where keyno < 9"});
  selected.open();
  Table people(database_, "people");
  BatchMove move(selected, people, BatchMode::Delete);
  move.execute();
  EXPECT_EQ(move.movedCount(), 2);
  EXPECT_TRUE(selected.active());
  EXPECT_EQ(selected.recordCount(), 2);
  EXPECT_EQ(rows("people"), (std::vector<Row>{{9, "Bob"}}));
}

}  // namespace
}  // namespace dorven::tables

namespace dorven::tables {
namespace {

// Keyed on Keyno (a 32-bit integer), with a name and an amount.
class KeyedBatchMove : public testing::TablesFixture {
 protected:
  // The keys leave gaps, so a new key 4 has a place between 3 and 5. The source has no key and
  // keeps its records in the order given.
  void SetUp() override {
    create("keyed.db");
    create("source.db", 0);
    fill("keyed", {{1, "Ann", 10}, {3, "Cy", 30}, {5, "Eve", 50}});
  }
  void create(const char* name, int keyFields = 1) {
    engine::TableDefinition definition;
    definition.fields = {{"Keyno", engine::FieldKind::Long, 4}, {"Name", engine::FieldKind::Alpha, 10},
                   {"Amount", engine::FieldKind::Money, 8}};
    definition.keyFields = keyFields;
    engine::createTable(platform::hostStorage(), dataFolder() / name, definition);
  }
  struct Row {
    std::int64_t key;
    std::string name;
    double amount;
    bool operator==(const Row&) const = default;
  };
  void fill(const char* name, const std::vector<Row>& rows) {
    Table t(database_, name);
    t.open();
    for (const Row& r : rows) t.appendRecord({Variant::integer(r.key), Variant::text(r.name), Variant::floating(r.amount)});
  }
  std::vector<Row> rows(const char* name) {
    Table t(database_, name);
    t.open();
    std::vector<Row> result;
    for (; !t.eof(); t.next())
      result.push_back({t.fields()[0]->asInteger(), t.fields()[1]->asString(), t.fields()[2]->asFloat()});
    return result;
  }
};

// Key 3 is replaced and key 4 is new; both count as moved, and 4 is read back in key order, not at
// the end.
TEST_F(KeyedBatchMove, AppendUpdateReplacesTheRecordWithTheSameKeyAndAppendsTheRest) {
  fill("source", {{3, "Cyril", 33}, {4, "Dee", 40}});
  Table source(database_, "source");
  Table keyed(database_, "keyed");
  BatchMove move(source, keyed, BatchMode::AppendUpdate);
  move.execute();
  EXPECT_EQ(move.movedCount(), 2);
  EXPECT_EQ(rows("keyed"), (std::vector<Row>{{1, "Ann", 10}, {3, "Cyril", 33}, {4, "Dee", 40}, {5, "Eve", 50}}));
}

// Key 5 is deleted although name and amount differ. Key 9 has no match, which is no error and is
// not counted, so three source records give a count of 2.
TEST_F(KeyedBatchMove, DeleteMatchesOnTheKeyAlone) {
  fill("source", {{5, "other", 0}, {3, "Cy", 30}, {9, "absent", 0}});
  Table source(database_, "source");
  Table keyed(database_, "keyed");
  BatchMove move(source, keyed, BatchMode::Delete);
  move.execute();
  EXPECT_EQ(move.movedCount(), 2);
  EXPECT_EQ(rows("keyed"), (std::vector<Row>{{1, "Ann", 10}}));
}

TEST_F(KeyedBatchMove, CopyMakesAnUnkeyedTableInTheSourceOrder) {
  Table keyed(database_, "keyed");
  Table archive(database_, "ARCRES01.DB");
  BatchMove move(keyed, archive, BatchMode::Copy);
  move.execute();
  EXPECT_EQ(rows("ARCRES01"), rows("keyed"));
  archive.open();
  EXPECT_FALSE(archive.header().keyed());
  EXPECT_FALSE(std::filesystem::exists(dataFolder() / "ARCRES01.PX"));
}

}  // namespace
}  // namespace dorven::tables
