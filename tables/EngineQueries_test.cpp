// The local SQL on real files: the SQL tests' version 2 database, written to
// Paradox tables by our engine, must give every statement the same rows as
// the same database held in memory (whose answers the SQL tests check against
// a plain filter). Dates compare as whole days, the only thing a date field
// keeps.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/TableCreation.h"
#include "tables/EngineRowSource.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/SqlTestFixture.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

// Rebuilds one in-memory table as a Paradox file, first the structure through the engine, then the
// rows through Table. The file is reopened by its bare name, so it must lie in the folder of the
// database passed in.
void writeTable(Database& database, const std::filesystem::path& file, const sql::MemoryTable& source) {
  engine::TableDefinition definition;
  for (const sql::ColumnInfo& column : source.columns) {
    engine::FieldKind kind = fieldKindOf(column.kind);
    definition.fields.push_back({column.name, kind, sizeByteFor(kind, column.size)});
  }
  engine::createTable(platform::hostStorage(), file, definition);
  Table table(database, file.filename().string());
  table.open();
  // Every value goes in as a present optional, blanks included, so no column is left out of the
  // append and the stored row matches the source column by column.
  for (const auto& row : source.rows) table.appendRecord(std::vector<std::optional<Variant>>(row.begin(), row.end()));
}

// Works on its own copy and rounds each date down to its day, so 36526.75 becomes 36526; values of
// other kinds pass through unchanged.
sql::testing::Rows wholeDays(sql::testing::Rows rows) {
  for (auto& row : rows)
    for (auto& value : row)
      if (value.kind() == sql::ValueKind::Date) value = sql::Value::date(std::floor(value.asDate()));
  return rows;
}

// The files are spelt in differing case, and the statements spell the names differently again, so
// each lookup also depends on table names being matched without regard to case.
class EngineQueries : public testing::TablesFixture {
 protected:
  void SetUp() override {
    writeTable(database_, dataFolder() / "APPRES.DB", sql::testing::residents());
    writeTable(database_, dataFolder() / "approoms.db", sql::testing::rooms());
    writeTable(database_, dataFolder() / "Appacc.db", sql::testing::ledger());
  }
};

// One SQL text with the day numbers to bind to its parameters; a statement without parameters
// leaves the list out. A parameter's name may differ in case from the text, as cutoffdate does
// from :CutOffdate.
struct Statement {
  const char* text;
  std::vector<std::pair<const char*, double>> dates = {};
};

// Each text is parsed once and opened against both sources with the same parameters, so a
// difference in names or rows comes from the source and not from the statement.
TEST_F(EngineQueries, EveryStatementGivesTheRowsOfTheSameDatabaseInMemory) {
  const double start = sql::testing::kStart;
  const Statement statements[] = {
      {"select * from appres where (\"appres\".dateout < :CutOffdate )", {{"cutoffdate", sql::testing::kCutOff}}},
      {"Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from \nDep)))) as Dep from Appres"},
      {"Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from \nUNIT_TYPE)))) as UNIT_TYPE from approoms"},
      {"select distinct ActRntpm from appres where dateout >= :MyStartDate\nand PerNightTF = \"False\"",
       {{"MyStartDate", start}}},
      {"select distinct SpareRes6 from appres where dateout >= :MyStartDate\nand PerNightTF = \"True\"",
       {{"MyStartDate", start}}},
      {"select keyno, unit_id, datein, dateout, actrntpm, spareres6, spareres7,howpay\nfrom appres where dateout >= "
       ":mystartdate",
       {{"mystartdate", start}}},
      {"select * from appacc\nwhere appacc.\"date\" >= :mystartdate", {{"mystartdate", 1}}},
      {"select * from appacc\nwhere appacc.\"date\" >= :mystartdate", {{"mystartdate", start}}},
      {"SELECT Surname AS Name, Title FROM Appres WHERE Cat = \"Staff\" AND ActRntpm >= 300 AND PerNightTF = "
       "\"false\""},
      {"select surname from appres where datein <> :d", {{"d", start - 30}}},
      {"select surname from appres where datein <= :d and dateout > :d", {{"d", start}}},
      {"select Surname from appres where ActRntpm < 100"},
      {"select Surname from appres where KeyNo > 3 and KeyNo <= 9"},
      {"select Surname from appres where Surname < \"D\""},
      {"select Surname from appres where PerNightTF = \"True\""},
      {"select distinct Title from appres"},
      {"select narrative, amount from appacc where amount < 0"},
      {"select\tACCKey\n,\n  Reskeyno from\n\"Appacc.db\" where RentTF = \"TRUE\""},
  };
  sql::MemorySourceProvider memory = sql::testing::oldDatabase();
  for (const Statement& s : statements) {
    SCOPED_TRACE(s.text);
    sql::Query query(s.text);
    for (const auto& [name, date] : s.dates) query.setParameter(name, sql::Value::date(date));
    EngineSourceProvider files(database_);
    auto fromFiles = query.open(files);
    auto fromMemory = query.open(memory);
    EXPECT_EQ(sql::testing::columnNames(*fromFiles), sql::testing::columnNames(*fromMemory));
    sql::testing::Rows expected = wholeDays(sql::testing::readAll(*fromMemory));
    // Two empty results would compare equal and prove nothing, so each statement has to select at
    // least one row.
    EXPECT_FALSE(expected.empty());
    // Both sides are rounded, since the rows in memory may carry a time of day that the files
    // cannot hold.
    EXPECT_EQ(wholeDays(sql::testing::readAll(*fromFiles)), expected);
  }
}

TEST_F(EngineQueries, ATextOutsideTheSubsetFailsWithItsPosition) {
  Query query(database_);
  query.setSql({"select surname", "from appres order by surname"});
  try {
    query.open();
    FAIL();
  } catch (const sql::SqlError& e) {
    // Lines and columns count from 1 and each setSql string is a line: in the second, "from appres
    // " takes columns 1 to 12, so "order" starts at 13.
    EXPECT_EQ(e.position(), (sql::SourcePosition{2, 13}));
  }
}

}  // namespace
}  // namespace dorven::tables
