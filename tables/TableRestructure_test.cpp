/*
 * Exercises structure changes against real table files in a scratch folder, on a small unkeyed
 * ledger and on a keyed one with secondary indexes. Each fixture writes its table afresh, a test
 * changes it through the functions of the header or through a query, and the outcome is read back
 * with newly opened tables or straight from the file. Whole-file byte comparisons show where a
 * call must leave the table alone. A plainly open table blocks a rewrite, so the helpers open
 * their own table and let it go before they return. One test repeats each change with a storage
 * failure at every successive operation.
 */
#include "tables/TableRestructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "engine/Errors.h"
#include "engine/FamilyRewrite.h"
#include "engine/IndexCheck.h"
#include "engine/SecondaryIndex.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "platform/testing/FaultyStorage.h"
#include "platform/testing/ScratchFolder.h"
#include "tables/DatabaseError.h"
#include "tables/Query.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

using engine::FieldKind;

struct StatementCase {
  const char* table;
  const char* field;
  const char* type;
  int size;
  bool add;
  const char* expected;
};

// A size above zero is written in brackets after the type, so character with 12 gives
// character(12). Both 0 and -1 leave the bare type, and a DROP uses neither type nor size.
TEST(AddFieldStatement, IsBuiltExactlyAsTheConversionIssuesIt) {
  const StatementCase cases[] = {
      {"APPACC.DB", "CTax", "Money", 0, true, "ALTER TABLE \"APPACC.DB\" ADD CTax Money"},
      {"APPACC.DB", "Misc", "Money", 0, true, "ALTER TABLE \"APPACC.DB\" ADD Misc Money"},
      {"Appres.db", "CTaxExempt", "character", 1, true, "ALTER TABLE \"Appres.db\" ADD CTaxExempt character(1)"},
      {"Appres.db", "Notes", "character", 12, true, "ALTER TABLE \"Appres.db\" ADD Notes character(12)"},
      {"APPACC.DB", "CTax", "Money", -1, true, "ALTER TABLE \"APPACC.DB\" ADD CTax Money"},
      {"APPACC.DB", "CTax", "Money", 0, false, "ALTER TABLE \"APPACC.DB\" DROP CTax"},
  };
  for (const StatementCase& c : cases)
    EXPECT_EQ(addFieldStatement(c.table, c.field, c.type, c.size, c.add), c.expected);
}

// A version 2 ledger in miniature: ACCKey, Reskeyno (16-bit), Amount, Narrative.
class Restructuring : public testing::TablesFixture {
 protected:
  // Builds an unkeyed table, since keyFields is not set, and fills it with three records that have
  // blanks in different columns: Reskeyno in the second, Amount and Narrative in the third. The
  // ledger is closed when it goes out of scope, without which the changes under test would be
  // refused. The storage failure test calls this again to get back to the same start.
  void SetUp() override {
    engine::TableDefinition definition;
    definition.fields = {{"ACCKey", FieldKind::Long, 4},
                   {"Reskeyno", FieldKind::Short, 2},
                   {"Amount", FieldKind::Money, 8},
                   {"Narrative", FieldKind::Alpha, 50}};
    engine::createTable(platform::hostStorage(), dataFolder() / "APPACC.DB", definition);
    Table ledger(database_, "appacc");
    ledger.open();
    ledger.appendRecord({Variant::integer(1), Variant::integer(17), Variant::floating(400), Variant::text("Rent")});
    ledger.appendRecord({Variant::integer(2), Variant(), Variant::floating(-50.25), Variant::text("Refund")});
    ledger.appendRecord({Variant::integer(3), Variant::integer(-3), Variant(), Variant()});
  }

  // Compared member by member, so whole vectors can be checked for names, types, sizes and column
  // order at once. The size is 0 for the number columns and the length for a text, 50 for
  // Narrative.
  struct Layout {
    std::string name;
    FieldType type;
    int size;
    bool operator==(const Layout&) const = default;
  };
  // Reads the columns through a new Table that closes on return, so it shows what is on disk and
  // leaves nothing open to block the next change.
  std::vector<Layout> layout() {
    Table t(database_, "APPACC.DB");
    t.open();
    std::vector<Layout> result;
    for (const auto& f : t.fields()) result.push_back({f->fieldName(), f->dataType(), f->size()});
    return result;
  }
  // Every value as text, record by record.
  std::vector<std::vector<std::string>> content() {
    Table t(database_, "APPACC.DB");
    t.open();
    std::vector<std::vector<std::string>> result;
    // A null is written as <blank>, which keeps a blank number apart from a zero.
    for (; !t.eof(); t.next()) {
      result.emplace_back();
      for (const auto& f : t.fields()) result.back().push_back(f->isNull() ? "<blank>" : f->asString());
    }
    return result;
  }
  // Equal bytes before and after a call are a stricter test than equal values: they show that
  // nothing in the table file changed.
  std::string fileBytes() { return platform::testing::contentOf(dataFolder() / "APPACC.DB"); }

  // What SetUp wrote, as layout() and content() report it. Tests copy these and edit the copy to
  // state what they expect, so they must be kept in step with SetUp.
  const std::vector<Layout> original_{{"ACCKey", FieldType::Integer, 0},
                                      {"Reskeyno", FieldType::SmallInt, 0},
                                      {"Amount", FieldType::Currency, 0},
                                      {"Narrative", FieldType::String, 50}};
  const std::vector<std::vector<std::string>> values_{{"1", "17", "400", "Rent"},
                                                      {"2", "<blank>", "-50.25", "Refund"},
                                                      {"3", "-3", "<blank>", "<blank>"}};
};

TEST_F(Restructuring, AddFieldtoTableAddsBlankColumnsAndASecondRunChangesNothing) {
  // A database of its own, reached as a program would reach it: drive C stands for the scratch
  // folder, so C:\DATA is the folder in which the fixture made the table.
  Database database{"DORVENDB"};
  database.setFileSystem(platform::hostStorage(), std::make_shared<const platform::DriveMap>(
                                                      std::vector<platform::DriveMap::Drive>{{'C', scratch_.path()}}));
  database.params() = {"path=C:\\DATA"};
  AddFieldtoTable(database, "APPACC.DB", "CTax", "Money", 0, true);
  AddFieldtoTable(database, "APPACC.DB", "Misc", "Money", 0, true);
  AddFieldtoTable(database, "APPACC.DB", "Flag", "character", 1, true);
  std::vector<Layout> expected = original_;
  expected.push_back({"CTax", FieldType::Currency, 0});
  expected.push_back({"Misc", FieldType::Currency, 0});
  expected.push_back({"Flag", FieldType::String, 1});
  EXPECT_EQ(layout(), expected);
  std::vector<std::vector<std::string>> values = values_;
  // Three columns were added, so every old row must end in three blanks and keep its first four
  // values.
  for (auto& row : values) row.insert(row.end(), {"<blank>", "<blank>", "<blank>"});
  EXPECT_EQ(content(), values);

  const std::string before = fileBytes();
  AddFieldtoTable(database, "APPACC.DB", "CTax", "Money", 0, true);  // already there
  AddFieldtoTable(database, "APPNONE.DB", "CTax", "Money", 0, true);  // no such table
  Table open(database, "APPACC.DB");
  open.open();
  // An open table is thrown to the caller, unlike the two cases before it, which pass silently.
  // The byte comparison below covers all three calls.
  EXPECT_THROW(AddFieldtoTable(database, "APPACC.DB", "Other", "Money", 0, true), TableInUseError);  // a lock
  open.close();
  EXPECT_EQ(fileBytes(), before);

  // Dropping needs just the name, so type and size are left empty. Flag was added last, which is
  // why removing the last expected entry is enough.
  AddFieldtoTable(database, "APPACC.DB", "Flag", "", 0, false);
  expected.pop_back();
  EXPECT_EQ(layout(), expected);
}

TEST_F(Restructuring, ChangeAFieldTypetoLongIntegerKeepsNamePlaceAndValues) {
  // The field is found although the case differs, and the column keeps its stored spelling,
  // Reskeyno, as the expected layout shows.
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "reskeyno");
  std::vector<Layout> expected = original_;
  expected[1].type = FieldType::Integer;
  EXPECT_EQ(layout(), expected);
  // The blank and the negative number must survive the widening too: 17, blank and -3 read the
  // same from 32 bits as from 16.
  EXPECT_EQ(content(), values_);

  // Three calls with nothing to do, for a column already converted, a missing field and a missing
  // table. None may throw or touch the file.
  const std::string before = fileBytes();
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "Reskeyno");  // already a 32-bit integer
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "NoSuchField");
  ChangeAFieldTypetoLongInteger(database_, "NOTABLE.DB", "Reskeyno");
  EXPECT_EQ(fileBytes(), before);
}

// A table held by another open is a lock, not a fault of the data: each
// change says so, and the table stays as it was.
TEST_F(Restructuring, ATableHeldByAnotherOpenIsNotChangedAndTheChangeSaysSo) {
  Table open(database_, "APPACC.DB");
  // An ordinary shared open is enough to refuse the change; it need not be exclusive.
  open.open();
  const std::string before = fileBytes();
  EXPECT_THROW(ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "Reskeyno"), TableInUseError);
  EXPECT_THROW(AddFieldtoTable(database_, "APPACC.DB", "CTax", "Money", 0, true), TableInUseError);
  EXPECT_EQ(fileBytes(), before);
}

// A storage that fails at any write of a column change or a pack: the failure
// reaches the caller, and the table is as it was (with the next change's
// recovery); once nothing fails the change is made. The data's own faults
// stay silent, as the conversion expects.
TEST_F(Restructuring, AFailingStorageReachesTheCallerOfEveryChangeAndThePack) {
  // One change to be run under failures, with the layout expected when it succeeds. The change
  // takes the database as an argument so that it works on whichever storage is set at that moment.
  struct Case {
    const char* what;
    std::function<void(Database&)> change;
    std::vector<Layout> after;
  };
  std::vector<Layout> withCTax = original_;
  withCTax.push_back({"CTax", FieldType::Currency, 0});
  std::vector<Layout> wider = original_;
  wider[1].type = FieldType::Integer;
  const std::vector<Case> cases = {
      {"add a column", [](Database& d) { AddFieldtoTable(d, "APPACC.DB", "CTax", "Money", 0, true); }, withCTax},
      {"widen a column", [](Database& d) { ChangeAFieldTypetoLongInteger(d, "APPACC.DB", "Reskeyno"); }, wider},
      {"pack",
       [](Database& d) {
         Table table(d, "APPACC.DB");
         PackParadoxTable(table, d);
       },
       original_},
  };
  const auto drives =
      std::make_shared<const platform::DriveMap>(std::vector<platform::DriveMap::Drive>{{'C', scratch_.path()}});
  for (const Case& c : cases) {
    // Moves the failure one operation further each round until the change finishes without
    // reaching it. If a change needs 12 operations, rounds 1 to 12 each meet the failure and round
    // 13 counts 12, which is below 13, and ends the loop.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(std::string(c.what) + ", failing operation " + std::to_string(failing));
      // Each round needs the untouched table, as the round before may have completed its change.
      // This has to come before the faulty storage is set, or building the table would use up the
      // counted operations.
      SetUp();
      platform::FaultyStorage faulty(platform::hostStorage());
      faulty.failAt(failing);
      database_.setFileSystem(faulty, drives);
      bool failed = false;
      // Just the storage error is caught. Another exception type escapes and fails the test, so a
      // failure reported as something else does not pass.
      try {
        c.change(database_);
      } catch (const platform::IoError&) {
        failed = true;
      }
      // The faulty storage lives for one round, so the database is given the host storage again
      // before it goes. The checks below also have to read without failures.
      database_.setFileSystem(platform::hostStorage(), drives);
      // What a failed rewrite left is finished or undone before the next change.
      engine::recoverFamily(platform::hostStorage(), dataFolder(), "APPACC");
      // A failure after the new table stood (deleting the old one's backup)
      // is passed over: the change is made.
      EXPECT_EQ(layout(), failed ? original_ : c.after);
      // The number of records holds whether or not the change was made. The values are compared
      // after a failure alone, since a successful added column makes each row longer.
      EXPECT_EQ(content().size(), values_.size());
      if (failed) {
        EXPECT_EQ(content(), values_);
      }
      // The planned failure was not reached, so this round was a full successful run and leaves
      // the changed table for the checks below.
      if (faulty.operations() < failing) break;
    }
    const std::string changed = fileBytes();
    c.change(database_);  // the data's fault now (the column is there), or nothing to do: silent
    // A pack rewrites the table on every call, so unchanged bytes are asked of the two column
    // changes alone.
    if (std::string(c.what) != "pack") {
      EXPECT_EQ(fileBytes(), changed);
    }
  }
}

// What the engine could not keep of a table reaches the database's sink.
TEST_F(Restructuring, TheEngineWarningsReachTheDatabaseSink) {
  std::vector<std::string> warnings;
  database_.setWarningSink([&](const std::string& text) { warnings.push_back(text); });
  // The ledger has no key, so a file named as its secondary index cannot be carried through the
  // rewrite. It has to be removed, with exactly one warning to say so.
  scratch_.file("data/APPACC.X02", "an index of an unkeyed table");
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "Reskeyno");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "secondary index APPACC.X02 removed: an index of an unkeyed table");
  EXPECT_FALSE(std::filesystem::exists(dataFolder() / "APPACC.X02"));
}

// The two refusals have different messages, so each precondition is broken by itself: first a
// table open but shared, then one set exclusive but not open.
TEST_F(Restructuring, ChangeFieldNeedsTheTableOpenExclusivelyAndChangesNothingOtherwise) {
  const std::string before = fileBytes();
  Table table(database_, "APPACC.DB");
  table.open();
  Field& field = table.fieldByName("Reskeyno");
  FieldChangeRecord change;
  change.FieldType = logical::kInt32;
  try {
    ChangeField(table, field, change);
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Table must be opened exclusively to restructure");
  }
  // A refused call leaves the table open, whereas a successful ChangeField closes it.
  EXPECT_TRUE(table.active());
  Table closed(database_, "APPACC.DB");
  closed.setExclusive(true);
  try {
    ChangeField(closed, field, change);
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Table must be opened to restructure");
  }
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(Restructuring, ChangeFieldAppliesOnlyTheMembersThatAreNotZero) {
  Table table(database_, "APPACC.DB");
  table.setExclusive(true);
  table.open();
  // With every member zero nothing is to change, yet the call still closes the table, so it has to
  // be opened again before the next field lookup.
  ChangeField(table, table.fieldByName("Narrative"), FieldChangeRecord{});
  EXPECT_FALSE(table.active());
  EXPECT_EQ(layout(), original_);
  EXPECT_EQ(content(), values_);

  table.open();
  FieldChangeRecord change;
  // Name and Length are set and FieldType stays 0, so the column remains a text. The longest
  // stored text, Refund, has 6 characters and fits the new length of 20, so no value is cut.
  std::strcpy(change.Name, "Note");
  change.Length = 20;
  ChangeField(table, table.fieldByName("Narrative"), change);
  std::vector<Layout> expected = original_;
  expected[3] = {"Note", FieldType::String, 20};
  EXPECT_EQ(layout(), expected);
  EXPECT_EQ(content(), values_);
}

TEST_F(Restructuring, PackKeepsTheRecordsAndLeavesTheTableClosed) {
  Table table(database_, "APPACC.DB");
  table.open();
  // Moves to the second record and deletes it, which leaves the first and third for the pack to
  // keep in their order.
  table.next();
  table.deleteRecord();
  Database& database = database_;
  // Disconnected on purpose, so that the connected state checked after the pack can only come from
  // the pack itself.
  database.disconnect();
  PackParadoxTable(table, database);
  EXPECT_FALSE(table.active());
  EXPECT_TRUE(database.connected());
  EXPECT_EQ(content(), (std::vector<std::vector<std::string>>{values_[0], values_[2]}));

  Table missing(database_, "NOTABLE.DB");
  EXPECT_NO_THROW(PackParadoxTable(missing, database));
}

TEST_F(Restructuring, AlterTableThroughAQueryAndAnOpenQueryKeepsItsResult) {
  // This query stays open during the ALTER TABLE, which still succeeds: an open query result does
  // not hold the table as an open Table does.
  Query reader(database_);
  reader.setSql({"select * from appacc"});
  reader.open();
  Query alter(database_);
  alter.setSql({"ALTER TABLE \"appacc\" ADD CTax MONEY, DROP Narrative"});
  alter.execSql();
  // Narrative was the fourth column, so the first three stay and CTax follows them.
  std::vector<Layout> expected(original_.begin(), original_.begin() + 3);
  expected.push_back({"CTax", FieldType::Currency, 0});
  EXPECT_EQ(layout(), expected);
  // The altered table also has four columns, so the count alone proves little. Finding Narrative
  // with its old value shows that the query kept its earlier result.
  EXPECT_EQ(reader.fields().size(), 4u);
  EXPECT_EQ(reader.recordCount(), 3);
  EXPECT_EQ(reader.fieldByName("Narrative").asString(), "Rent");
}

}  // namespace
}  // namespace dorven::tables

namespace dorven::tables {
namespace {

// The same ledger without Narrative and with ACCKey as its primary key, for what a rewrite must do
// to keys and indexes.
class KeyedRestructuring : public testing::TablesFixture {
 protected:
  void SetUp() override {
    engine::TableDefinition definition;
    definition.fields = {{"ACCKey", FieldKind::Long, 4}, {"Reskeyno", FieldKind::Short, 2}, {"Amount", FieldKind::Money, 8}};
    definition.keyFields = 1;
    engine::createTable(platform::hostStorage(), dataFolder() / "APPACC.DB", definition);
    Table ledger(database_, "APPACC");
    ledger.open();
    // Appended out of order, so that reading 10, 20, 30 back shows the key order at work. Key 30
    // gets Reskeyno 3 and Amount 30, and so on.
    for (int key : {30, 10, 20}) ledger.appendRecord({Variant::integer(key), Variant::integer(key / 10), Variant::floating(key)});
  }
  std::vector<std::int64_t> keys() {
    Table t(database_, "APPACC");
    t.open();
    std::vector<std::int64_t> result;
    for (; !t.eof(); t.next()) result.push_back(t.fieldByName("ACCKey").asInteger());
    return result;
  }
};

// The entries of a secondary index (its fields, the hint last), read as the
// table of its fields that the file is laid out as.
std::vector<std::vector<engine::Value>> indexEntries(const std::filesystem::path& x) {
  std::string bytes = platform::testing::contentOf(x);
  // The type byte is changed in the bytes held in memory and written to a copy, so the index under
  // test stays as it is.
  bytes[0x04] = 2;  // an unkeyed table's type, so that the reader takes it
  const std::filesystem::path copy = x.parent_path() / "ENTRIES.DB";
  // The unnamed stream is closed at the end of this statement, so the copy is complete before the
  // reader opens it.
  std::ofstream(copy, std::ios::binary) << bytes;
  engine::TableReader table(platform::hostStorage(), copy);
  std::vector<std::vector<engine::Value>> entries;
  for (engine::RecordCursor c = table.records(); c.next();) {
    entries.emplace_back();
    table.readRecord(c.record(), entries.back());
  }
  std::filesystem::remove(copy);
  return entries;
}

// The run's changes to a ledger with secondary indexes on Reskeyno and on
// Amount: both indexes stay, over the widened Reskeyno, in the order of their
// values, each entry pointing at the block that holds its record.
TEST_F(KeyedRestructuring, TheRunsColumnChangesKeepEverySecondaryIndex) {
  const std::filesystem::path db = dataFolder() / "APPACC.DB";
  engine::createSecondaryIndex(platform::hostStorage(), db, "Reskeyno");
  engine::createSecondaryIndex(platform::hostStorage(), db, "Amount");
  std::vector<std::string> warnings;
  database_.setWarningSink([&](const std::string& text) { warnings.push_back(text); });

  AddFieldtoTable(database_, "APPACC.DB", "CTax", "Money", 0, true);
  AddFieldtoTable(database_, "APPACC.DB", "Misc", "Money", 0, true);
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "Reskeyno");

  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(engine::checkTableFiles(platform::hostStorage(), db).empty());
  // The field is counted from 0 and the file number from 1: X02 belongs to field 1, Reskeyno, and
  // the byte at 0x15 must then be 2.
  struct IndexCase {
    const char* file;
    int field;
  };
  for (const IndexCase index : {IndexCase{"APPACC.X02", 1}, IndexCase{"APPACC.X03", 2}}) {
    SCOPED_TRACE(index.file);
    ASSERT_TRUE(std::filesystem::exists(dataFolder() / index.file));
    const std::string bytes = platform::testing::contentOf(dataFolder() / index.file);
    EXPECT_EQ(bytes[0x04], 3);
    EXPECT_EQ(bytes[0x15], index.field + 1);
    // The table's records as the index should hold them: (value, key, block 1).
    std::vector<std::vector<engine::Value>> expected;
    const engine::TableReader table(platform::hostStorage(), db);
    EXPECT_EQ(table.header().fields[1].kind, FieldKind::Long);
    for (engine::RecordCursor c = table.records(); c.next();)
      expected.push_back({table.value(c.record(), index.field), table.value(c.record(), 0),
                          std::int64_t{c.blockNumber()}});
    // Entries are ordered by value and then by key. For Reskeyno they are (1, 10, 1), (2, 20, 1)
    // and (3, 30, 1), the last number being the block.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexEntries(dataFolder() / index.file), expected);
  }
}

TEST_F(KeyedRestructuring, TheKeyAndItsIndexStayInStepThroughAChangeAndAPack) {
  ChangeAFieldTypetoLongInteger(database_, "APPACC.DB", "Reskeyno");
  Table table(database_, "APPACC.DB");
  table.open();
  EXPECT_EQ(table.fieldByName("Reskeyno").dataType(), FieldType::Integer);
  EXPECT_EQ(table.header().primaryKeyFields, 1);
  EXPECT_TRUE(table.header().keyed());
  EXPECT_EQ(keys(), (std::vector<std::int64_t>{10, 20, 30}));
  // 70000 is beyond the 16-bit limit of 32767, so it can be stored only in the widened column. The
  // duplicate key 20 on the next line must still be refused after the rewrite.
  table.appendRecord({Variant::integer(15), Variant::integer(70000)});
  EXPECT_THROW(table.appendRecord({Variant::integer(20)}), engine::KeyViolationError);
  // The first record in key order is 10, so 15, 20 and 30 remain. The pack is handed the table
  // while it is open and closes it itself.
  table.first();
  table.deleteRecord();
  PackParadoxTable(table, database_);
  EXPECT_EQ(keys(), (std::vector<std::int64_t>{15, 20, 30}));
  table.open();
  EXPECT_EQ(table.fieldByName("Reskeyno").asInteger(), 70000);
  // Adding 25 between 20 and 30 shows that the key still places new records correctly after the
  // pack.
  table.appendRecord({Variant::integer(25)});
  table.close();
  EXPECT_EQ(keys(), (std::vector<std::int64_t>{15, 20, 25, 30}));
}

}  // namespace
}  // namespace dorven::tables
