// A text that has no equivalent between the table's code page and the
// program's names the table, the record and the field where it was met, on
// every way a table is read or written.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Errors.h"
#include "engine/TableCreation.h"
#include "engine/TableWriter.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/PeopleTable.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

const std::optional<Variant> kOmitted;

class TextConversionFailureTest : public testing::TablesFixture {
 protected:
  // PEOPLE.DB in code page `codePage`, its names stored as they stand.
  std::string createPeople(std::uint16_t codePage, const std::vector<std::string>& names) {
    engine::TableDefinition definition = testing::peopleDefinition();
    definition.codePage = codePage;
    const std::filesystem::path file = dataFolder() / "PEOPLE.DB";
    testing::createPeople(file, definition);
    engine::TableWriter writer(platform::hostStorage(), file);
    for (const std::string& name : names) {
      std::vector<engine::Value> record(definition.fields.size());
      record[1] = name;
      writer.append(record);
    }
    writer.close();
    return file.string();
  }

  static std::string failureOf(const std::function<void()>& work) {
    try {
      work();
    } catch (const engine::TextConversionError& error) {
      return error.what();
    }
    return "no TextConversionError";
  }
};

TEST_F(TextConversionFailureTest, ReadingAnOldTableNamesTheRecordAndTheField) {
  // 0xB0 is a shade block in code page 437; code page 1252 has none.
  const std::string file = createPeople(437, {"Ann", "Bo\xB0", "Cy"});
  const std::string expected =
      file + ": record 2, field \"Name\": the character \"\u2591\" has no equivalent in code page 1252";

  Table table(database_, "people");
  EXPECT_EQ(failureOf([&] {
              table.open();
              table.next();
            }),
            expected);
  table.close();

  Query query(database_);
  query.setSql({"select * from people"});
  EXPECT_EQ(failureOf([&] {
              query.open();
              while (!query.eof()) query.next();
            }),
            expected);
}

TEST_F(TextConversionFailureTest, WritingATableNamesTheRecordAndTheField) {
  const std::string file = createPeople(850, {"Ann"});
  const std::string cause = "the character \"\u20AC\" has no equivalent in code page 850";
  Table table(database_, "people");
  table.open();
  EXPECT_EQ(failureOf([&] { table.appendRecord({kOmitted, Variant::text("5 \x80")}); }),
            file + ": a new record, field \"Name\": " + cause);
  EXPECT_EQ(failureOf([&] { table.replaceRecord(0, {Variant(), Variant::text("\x80")}); }),
            file + ": record 1, field \"Name\": " + cause);
  table.first();
  table.edit();
  table.fieldByName("Name").setValue(Variant::text("Ann \x80"));
  EXPECT_EQ(failureOf([&] { table.post(); }), file + ": record 1, field \"Name\": " + cause);
}

}  // namespace
}  // namespace dorven::tables
