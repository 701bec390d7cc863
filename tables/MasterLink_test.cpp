// A master-linked table finds the records of each master row through a lookup
// built once per state of the table: checked against a plain scan (the model),
// across blocks, kinds that compare as numbers, nulls, and writes in between.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/TableCreation.h"
#include "engine/TableWriter.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

using engine::FieldKind;

const std::optional<Variant> kOmitted;

class MasterLink : public testing::TablesFixture {
 protected:
  void SetUp() override {
    // Amounts 0..39 spread over many blocks in no order, some null.
    testing::createPeople(dataFolder() / "people.db");
    engine::TableWriter people(platform::hostStorage(), dataFolder() / "people.db");
    std::mt19937 random(5);
    for (int i = 0; i < 900; ++i) {
      const int amount = static_cast<int>(random() % 41);
      const engine::Value stored = amount == 40 ? engine::Value{} : engine::Value{static_cast<double>(amount)};
      std::string name = "p";
      name += std::to_string(i);
      people.append({engine::Value{}, name, stored});
      if (amount != 40) model_[amount].push_back(name);
    }
    people.close();

    // The master's values are long integers; one repeats, one matches nothing.
    engine::TableDefinition wanted;
    wanted.fields = {{"Wanted", FieldKind::Long, 4}};
    engine::createTable(platform::hostStorage(), dataFolder() / "wanted.db", wanted);
    engine::TableWriter writer(platform::hostStorage(), dataFolder() / "wanted.db");
    for (std::int64_t value : {7, 3, 7, 39, 1000, 0}) writer.append({value});
    writer.append({engine::Value{}});
    writer.close();
  }

  static std::vector<std::string> namesShown(Table& detail) {
    std::vector<std::string> names;
    for (; !detail.eof(); detail.next()) names.push_back(detail.fieldByName("Name").asString());
    return names;
  }

  std::map<int, std::vector<std::string>> model_;
};

TEST_F(MasterLink, EachMasterRowShowsItsRecordsInTableOrderAsAScanFindsThem) {
  Table master(database_, "wanted");
  Table detail(database_, "people");
  detail.setMasterLink(master, "Wanted", "Amount");
  master.open();
  detail.open();
  for (; !master.eof(); master.next()) {
    const Field& wanted = master.fieldByName("Wanted");
    const std::vector<std::string> expected =
        wanted.isNull() ? std::vector<std::string>{} : model_[static_cast<int>(wanted.asInteger())];
    EXPECT_EQ(detail.recordCount(), static_cast<std::int64_t>(expected.size())) << wanted.asString();
    EXPECT_EQ(namesShown(detail), expected) << wanted.asString();
  }
}

TEST_F(MasterLink, WritesToTheDetailTableAreFoundAtTheNextMasterMove) {
  Table master(database_, "wanted");
  Table detail(database_, "people");
  detail.setMasterLink(master, "Wanted", "Amount");
  master.open();
  detail.open();
  ASSERT_EQ(master.fieldByName("Wanted").asInteger(), 7);

  Table other(database_, "people");
  other.open();
  other.appendRecord({kOmitted, Variant::text("late7"), Variant::integer(7)});
  master.next();
  master.next();
  ASSERT_EQ(master.fieldByName("Wanted").asInteger(), 7);
  std::vector<std::string> expected = model_[7];
  expected.push_back("late7");
  EXPECT_EQ(namesShown(detail), expected);

  // Posting through the linked table itself: the changed record leaves its
  // master row, the scan goes on after it.
  master.first();
  detail.first();
  detail.edit();
  detail.fieldByName("Amount").setValue(Variant::integer(3));
  detail.post();
  detail.next();
  EXPECT_EQ(detail.fieldByName("Name").asString(), model_[7][1]);
  master.next();
  expected = model_[3];
  expected.push_back(model_[7][0]);
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
  });
  EXPECT_EQ(namesShown(detail), expected);
}

// Master rows of the same value one after another: the detail stays on the
// value's first record unless it moved, was edited, or the table changed.
TEST_F(MasterLink, AMoveToAMasterRowOfTheSameValueShowsItsFirstRecordAsStored) {
  engine::TableDefinition sevens;
  sevens.fields = {{"Wanted", FieldKind::Long, 4}};
  engine::createTable(platform::hostStorage(), dataFolder() / "sevens.db", sevens);
  engine::TableWriter writer(platform::hostStorage(), dataFolder() / "sevens.db");
  for (int i = 0; i < 5; ++i) writer.append({std::int64_t{7}});
  writer.close();

  Table master(database_, "sevens");
  Table detail(database_, "people");
  detail.setMasterLink(master, "Wanted", "Amount");
  master.open();
  detail.open();
  const std::string first = model_[7][0];
  ASSERT_EQ(detail.fieldByName("Name").asString(), first);

  master.next();  // nothing read yet but the name: the amount comes from the same record
  EXPECT_EQ(detail.fieldByName("Name").asString(), first);
  EXPECT_EQ(detail.fieldByName("Amount").asInteger(), 7);

  detail.next();
  ASSERT_EQ(detail.fieldByName("Name").asString(), model_[7][1]);
  master.next();
  EXPECT_EQ(detail.fieldByName("Name").asString(), first) << "after the detail moved";

  detail.edit();
  detail.fieldByName("Name").setValue(Variant::text("unsaved"));
  master.next();
  EXPECT_EQ(detail.fieldByName("Name").asString(), first) << "after an edit not posted";

  Table other(database_, "people");
  other.open();
  while (other.fieldByName("Name").asString() != first) other.next();
  other.edit();
  other.fieldByName("Name").setValue(Variant::text("renamed"));
  other.post();
  master.next();
  EXPECT_EQ(detail.fieldByName("Name").asString(), "renamed") << "after another object wrote the table";
}

}  // namespace
}  // namespace dorven::tables
