// The old ledger's three column changes made in one rewrite end as the same
// changes made one by one: same fields, same values, with one rewrite where
// they made up to three, none where nothing is left to change, and each
// change that the data allows still made when another is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/testing/ScratchFolder.h"
#include "tables/DatabaseError.h"
#include "tables/FieldType.h"
#include "tables/Table.h"
#include "tables/TableRestructure.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

using engine::FieldKind;

// One starting table and the number of rewrites expected from the single pass; the one-by-one
// result is computed in the test, not listed here.
struct Case {
  const char* what;
  FieldKind reskeyno;  // its kind in the old table
  // One record is made per value; an empty one is a blank field.
  std::vector<engine::Value> reskeynoValues;
  std::vector<std::string> present;  // money columns the table has already
  int rewrites;                      // made in one pass
};

// What a rewrite must keep or change: the fields and every record.
struct Contents {
  // Name, kind and size byte joined in one text, so a change in any of the three, or in the column
  // order, shows as a difference.
  std::vector<std::string> fields;
  std::vector<std::vector<engine::Value>> records;
  bool operator==(const Contents&) const = default;
};

class ColumnsInOnePass : public testing::TablesFixture {
 protected:
  // Record i gets key i + 1 and amount 12.5 * i, so the third has key 3 and amount 25. Money
  // columns listed as present stay blank.
  void create(const std::string& name, const Case& c) {
    engine::TableDefinition definition;
    definition.fields = {{"ACCKey", FieldKind::Long, 4},
                         {"Reskeyno", c.reskeyno, sizeByteFor(c.reskeyno, 0)},
                         {"Amount", FieldKind::Money, 8}};
    for (const std::string& column : c.present) definition.fields.push_back({column, FieldKind::Money, 8});
    const auto file = dataFolder() / name;
    engine::createTable(platform::hostStorage(), file, definition);
    engine::TableWriter writer(platform::hostStorage(), file);
    for (std::size_t i = 0; i < c.reskeynoValues.size(); ++i) {
      std::vector<engine::Value> record(definition.fields.size());
      record[0] = static_cast<std::int64_t>(i + 1);
      record[1] = c.reskeynoValues[i];
      record[2] = 12.5 * static_cast<double>(i);
      writer.append(record);
    }
    writer.close();
  }

  // Reads through the engine rather than a Table, so field kinds and values are compared without
  // the dataset layer's conversions.
  Contents read(const std::string& name) const {
    const engine::TableReader reader(platform::hostStorage(), dataFolder() / name);
    Contents table;
    for (const engine::FieldDescriptor& f : reader.header().fields)
      table.fields.push_back(f.name + " " + std::to_string(static_cast<int>(f.kind)) + " " + std::to_string(f.sizeByte));
    for (engine::RecordCursor c = reader.records(); c.next();) {
      table.records.emplace_back();
      reader.readRecord(c.record(), table.records.back());
    }
    return table;
  }

  // The header's family stamp serves as the rewrite counter: the test expects it to go up by one
  // per rewrite.
  int stamp(const std::string& name) const {
    return engine::TableReader(platform::hostStorage(), dataFolder() / name).header().familyStamp;
  }
};

TEST_F(ColumnsInOnePass, EndAsTheChangesOneByOneInOneRewrite) {
  // In the last case 2.5 has no long integer form, so that change is refused while the two money
  // columns are still added, at two rewrites instead of one. With CTax present, one rewrite covers
  // Misc and Reskeyno.
  const Case cases[] = {
      {"a 16-bit Reskeyno, no added columns", FieldKind::Short, {std::int64_t{17}, {}, std::int64_t{-3}}, {}, 1},
      {"CTax there already", FieldKind::Short, {std::int64_t{4}}, {"CTax"}, 1},
      {"a long Reskeyno, no added columns", FieldKind::Long, {std::int64_t{70000}}, {}, 1},
      {"everything done already", FieldKind::Long, {std::int64_t{70000}}, {"CTax", "Misc"}, 0},
      {"a Reskeyno with a fraction", FieldKind::Number, {2.5, 1.0, {}}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    create("ONEBYONE.DB", c);
    create("ONEPASS.DB", c);
    // Both are taken before the changes, as the file is rewritten in place under the same name.
    const int before = stamp("ONEPASS.DB");
    const std::string bytes = platform::testing::contentOf(dataFolder() / "ONEPASS.DB");

    AddFieldtoTable(database_, "ONEBYONE.DB", "CTax", "Money", 0, true);
    AddFieldtoTable(database_, "ONEBYONE.DB", "Misc", "Money", 0, true);
    ChangeAFieldTypetoLongInteger(database_, "ONEBYONE.DB", "Reskeyno");
    // The field is named in lower case here, so the match must ignore case.
    ChangeColumnsInOnePass(database_, "ONEPASS.DB", {{"CTax", "Money"}, {"Misc", "Money"}}, "reskeyno");

    EXPECT_EQ(read("ONEPASS.DB"), read("ONEBYONE.DB"));
    // The stamp wraps after 255: a stamp of 255 and one rewrite give 0.
    EXPECT_EQ(stamp("ONEPASS.DB"), (before + c.rewrites) % 256);
    // With nothing to change, the file must stay the same byte for byte, not merely hold equal
    // records.
    if (c.rewrites == 0) {
      EXPECT_EQ(platform::testing::contentOf(dataFolder() / "ONEPASS.DB"), bytes);
    }
    // The next case creates tables under the same two names.
    for (const char* name : {"ONEBYONE.DB", "ONEPASS.DB"}) std::filesystem::remove(dataFolder() / name);
  }
}

// A missing table must not throw, while a table open in the same program must be refused before a
// byte of it changes.
TEST_F(ColumnsInOnePass, AMissingTableIsPassedOverAndAnOpenOneIsALock) {
  ChangeColumnsInOnePass(database_, "NOTABLE.DB", {{"CTax", "Money"}}, "Reskeyno");
  create("APPACC.DB", {"", FieldKind::Short, {std::int64_t{1}}, {}, 0});
  Table open(database_, "APPACC.DB");
  open.open();
  const std::string before = platform::testing::contentOf(dataFolder() / "APPACC.DB");
  EXPECT_THROW(ChangeColumnsInOnePass(database_, "APPACC.DB", {{"CTax", "Money"}}, "Reskeyno"), TableInUseError);
  open.close();
  EXPECT_EQ(platform::testing::contentOf(dataFolder() / "APPACC.DB"), before);
}

}  // namespace
}  // namespace dorven::tables
