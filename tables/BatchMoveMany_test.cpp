// Deletes and updates by key over tables of many blocks, each checked against
// a plain model of the rows: a move passes over its destination once, and
// what it leaves must read back exactly, with a sound .PX.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/IndexCheck.h"
#include "tables/BatchMove.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

constexpr std::int64_t kRecords = 400;

struct Row {
  std::int64_t no;
  std::string name;
  std::string notes;  // a memo: kept in the .MB
  bool operator==(const Row&) const = default;
};

std::string notesOf(std::int64_t no) { return "notes of " + std::to_string(no) + std::string(50, '.'); }

class BatchMoveManyTest : public testing::TablesFixture {
 protected:
  // No (the key when keyed), Name, Notes; 1 KiB blocks of 20 records. A
  // source's No is a float field: its 3.0 must meet the destination's 3.
  void create(const char* name, bool keyed, engine::FieldKind noKind = engine::FieldKind::Long) {
    engine::TableDefinition definition;
    definition.fields = {{"No", noKind, noKind == engine::FieldKind::Number ? 8 : 4},
                         {"Name", engine::FieldKind::Alpha, 20},
                         {"Notes", engine::FieldKind::Memo, 20}};
    definition.keyFields = keyed ? 1 : 0;
    definition.blockSizeKiB = 1;
    engine::createTable(platform::hostStorage(), dataFolder() / name, definition);
  }
  void fill(const char* name, const std::vector<Row>& rows) {
    Table t(database_, name);
    t.open();
    for (const Row& r : rows) t.appendRecord({Variant::integer(r.no), Variant::text(r.name), Variant::text(r.notes)});
  }
  std::vector<Row> rows(const char* name) {
    Table t(database_, name);
    t.open();
    std::vector<Row> result;
    for (; !t.eof(); t.next())
      result.push_back({t.fields()[0]->asInteger(), t.fields()[1]->asString(), t.fields()[2]->asString()});
    return result;
  }
  std::vector<std::string> problems(const char* name) {
    return engine::checkTableFiles(platform::hostStorage(), dataFolder() / (std::string(name) + ".db"));
  }
  std::int64_t move(const char* source, const char* destination, BatchMode mode) {
    Table from(database_, source);
    Table to(database_, destination);
    BatchMove batch(from, to, mode);
    batch.execute();
    return batch.movedCount();
  }
  // kRecords rows; keyed tables get them in a scattered key order, so that
  // block splits leave blocks of uneven size.
  std::vector<Row> people(bool keyed) {
    std::vector<Row> result;
    for (std::int64_t i = 0; i < kRecords; ++i) {
      const std::int64_t no = keyed ? (i * 157) % kRecords : i;
      result.push_back({no, "name " + std::to_string(no), notesOf(no)});
    }
    return result;
  }
};

TEST_F(BatchMoveManyTest, KeyedDeleteMatchesFloatKeysAndCountsEachDeletedRecordOnce) {
  create("people.db", true);
  create("doomed.db", false, engine::FieldKind::Number);
  fill("people", people(true));
  std::vector<Row> doomed;
  std::vector<Row> expected;
  for (std::int64_t no = 0; no < kRecords; ++no) {
    // Whole blocks go (the first 60 and 200..259), and every third elsewhere.
    if (no < 60 || (no >= 200 && no < 260) || no % 3 == 0) {
      doomed.push_back({no, "other name", "other notes"});  // only the key is compared
      if (no % 2 == 0) doomed.push_back({no, "twice", ""});
    } else {
      expected.push_back({no, "name " + std::to_string(no), notesOf(no)});
    }
  }
  doomed.push_back({kRecords + 5, "absent", ""});
  fill("doomed", doomed);

  EXPECT_EQ(move("doomed", "people", BatchMode::Delete), kRecords - static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(rows("people"), expected);
  EXPECT_EQ(problems("people"), std::vector<std::string>{});
}

TEST_F(BatchMoveManyTest, UnkeyedDeleteComparesEveryFieldMemoIncludedAndTakesEveryEqualRecord) {
  create("people.db", false);
  create("doomed.db", false, engine::FieldKind::Number);
  std::vector<Row> all = people(false);
  all.push_back(all[7]);  // an unkeyed table may hold the same record twice
  fill("people", all);
  std::vector<Row> doomed;
  std::vector<Row> expected;
  std::int64_t deleted = 0;
  for (const Row& row : all) {
    if (row.no % 4 == 3) {
      doomed.push_back(row);
      ++deleted;
    } else {
      expected.push_back(row);
    }
  }
  doomed.push_back(doomed.front());
  doomed.push_back({2, "name 2", notesOf(2) + "!"});  // differs in its memo alone
  fill("doomed", doomed);

  EXPECT_EQ(move("doomed", "people", BatchMode::Delete), deleted);
  EXPECT_EQ(rows("people"), expected);
  EXPECT_EQ(problems("people"), std::vector<std::string>{});
}

TEST_F(BatchMoveManyTest, DeletingEverythingLeavesAnEmptyTableThatTakesRecordsAgain) {
  for (bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "keyed" : "unkeyed");
    std::filesystem::remove(dataFolder() / "people.db");
    std::filesystem::remove(dataFolder() / "people.px");
    std::filesystem::remove(dataFolder() / "people.mb");
    create("people.db", keyed);
    fill("people", people(keyed));
    EXPECT_EQ(move("people", "people", BatchMode::Delete), kRecords);
    EXPECT_EQ(rows("people"), std::vector<Row>{});
    EXPECT_EQ(problems("people"), std::vector<std::string>{});
    fill("people", {{1, "back", "again"}});
    EXPECT_EQ(rows("people"), (std::vector<Row>{{1, "back", "again"}}));
    EXPECT_EQ(problems("people"), std::vector<std::string>{});
  }
}

TEST_F(BatchMoveManyTest, DeletingWithAnEmptySourceChangesNothing) {
  create("people.db", true);
  create("doomed.db", false, engine::FieldKind::Number);
  fill("people", people(true));
  const std::vector<Row> before = rows("people");
  EXPECT_EQ(move("doomed", "people", BatchMode::Delete), 0);
  EXPECT_EQ(rows("people"), before);
  EXPECT_EQ(problems("people"), std::vector<std::string>{});
}

// The source has No and Name only: a replaced record keeps its notes, a new
// one has none. Keys come scattered, so new records land between old ones and
// the records after them move up; a key seen twice replaces what it added.
TEST_F(BatchMoveManyTest, AppendUpdateFromANarrowerSourceAgreesWithAMapOfTheKeys) {
  create("people.db", true);
  engine::TableDefinition narrow;
  narrow.fields = {{"No", engine::FieldKind::Number, 8}, {"Name", engine::FieldKind::Alpha, 20}};
  engine::createTable(platform::hostStorage(), dataFolder() / "source.db", narrow);
  std::map<std::int64_t, Row> model;
  std::vector<Row> existing;
  for (std::int64_t no = 0; no < 2 * kRecords; no += 2) existing.push_back({no, "old " + std::to_string(no), notesOf(no)});
  fill("people", existing);
  for (const Row& row : existing) model[row.no] = row;

  Table source(database_, "source");
  source.open();
  std::int64_t count = 0;
  for (std::int64_t i = 0; i < 2 * kRecords; ++i, ++count) {
    const std::int64_t no = (i * 263) % (2 * kRecords);
    const std::string name = "new " + std::to_string(i);
    source.appendRecord({Variant::floating(static_cast<double>(no)), Variant::text(name)});
    const auto old = model.find(no);
    model[no] = {no, name, old == model.end() ? std::string() : old->second.notes};
    if (i % 50 == 0) {  // the same key again, later in the source
      source.appendRecord({Variant::floating(static_cast<double>(no)), Variant::text(name + " again")});
      model[no].name = name + " again";
      ++count;
    }
  }
  source.close();

  EXPECT_EQ(move("source", "people", BatchMode::AppendUpdate), count);
  std::vector<Row> expected;
  for (const auto& [no, row] : model) expected.push_back(row);
  EXPECT_EQ(rows("people"), expected);
  EXPECT_EQ(problems("people"), std::vector<std::string>{});
}

}  // namespace
}  // namespace dorven::tables
