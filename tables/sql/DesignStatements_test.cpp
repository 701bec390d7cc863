// Every statement text the conversion issues, exactly as it builds it (lines
// joined by CRLF, as a query's SQL lines are), run on the fixture.

#include <gtest/gtest.h>

#include "tables/testing/SqlTestFixture.h"

namespace dorven::tables::sql {
namespace {

using namespace testing;

// The last part gets a CRLF too: {"a", "b"} gives "a\r\nb\r\n", so the statements also prove that
// a trailing line break is accepted.
std::string lines(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part + "\r\n";
  return text;
}

// Rows of the residents fixture (0-based) projected onto the given columns.
Rows residentRows(std::initializer_list<std::size_t> rows, std::initializer_list<std::size_t> columns) {
  // Rows and columns come out in the order asked for: rows {0, 1} with column {6} give two rows of
  // one value each.
  const MemoryTable table = residents();
  Rows out;
  for (std::size_t r : rows) {
    std::vector<Value> row;
    for (std::size_t c : columns) row.push_back(table.rows[r][c]);
    out.push_back(row);
  }
  return out;
}

// Whole rows, for the statements that select every column.
Rows ledgerRows(std::initializer_list<std::size_t> rows) {
  const MemoryTable table = ledger();
  Rows out;
  for (std::size_t r : rows) out.push_back(table.rows[r]);
  return out;
}

// Makes one row of each value, the shape of a result with a single column.
Rows column(std::initializer_list<Value> values) {
  Rows out;
  for (const Value& v : values) out.push_back({v});
  return out;
}

// One statement with its parameters and the exact columns and rows it must give. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits and underscores.
struct DesignCase {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, Value>> parameters;
  std::vector<std::string> columns;
  Rows rows;
  // Chooses the provider the statement runs on: the old database unless set.
  bool onNewDatabase = false;

  // googletest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const DesignCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<DesignCase> designCases() {
  std::vector<DesignCase> cases;
  // Spelled as the result must show them. A statement may write keyno and still has to deliver the
  // column as KeyNo.
  const std::vector<std::string> residentsAll = {
      "KeyNo", "UNIT_ID", "Title", "Surname", "Cat", "Dep", "DateIn", "DateOut",
      "HowPay", "StaffGrp", "TenAg", "ActRntpm", "SpareRes6", "SpareRes7", "EmployOrg", "PerNightTF"};
  const std::vector<std::string> ledgerAll = {"ACCKey", "Reskeyno", "Amount", "Date", "Narrative",
                                              "HowPaid", "RentTF", "RentRate", "InvNo", "CTax", "Misc"};

  // Resident charges: residents still there on the ledger start date.
  cases.push_back({"ChargesSource",
                   lines({"select keyno, unit_id, datein, dateout, actrntpm, spareres6, spareres7,howpay",
                          "from appres where dateout >= :mystartdate"}),
                   {{"mystartdate", D(kStart)}},
                   {"KeyNo", "UNIT_ID", "DateIn", "DateOut", "ActRntpm", "SpareRes6", "SpareRes7", "HowPay"},
                   residentRows({0, 1, 4, 5, 6, 7, 10, 11}, {0, 1, 6, 7, 11, 12, 13, 8})});

  // Ledger: rows from the start date; undated rows never.
  cases.push_back({"LedgerFromStart", lines({"select * from appacc", "where appacc.\"date\" >= :mystartdate"}),
                   {{"mystartdate", D(kStart)}}, ledgerAll, ledgerRows({2, 3, 5})});
  // The same statement with a date far in the past. Row 4 is still left out, because a comparison
  // with a blank date is false whatever the limit.
  cases.push_back({"LedgerEveryDatedRow", lines({"select * from appacc", "where appacc.\"date\" >= :mystartdate"}),
                   {{"mystartdate", D(day(1899, 12, 31))}}, ledgerAll, ledgerRows({0, 1, 2, 3, 5})});

  // Key map of the version 4 residents, in table order.
  cases.push_back({"ResidentKeyMap", "select Keyno,Oldkeyno from appres", {}, {"Keyno", "OldKeyno"},
                   {{I(1), I(1)}, {I(2), I(2)}, {I(3), I(8)}, {I(4), I(8)}, {I(5), N}}, true});

  // Archiving: residents who left before the cut-off day.
  const std::string archive = "select * from appres where (\"appres\".dateout < :CutOffdate )";
  // The parameter is set as cutoffdate although the statement says :CutOffdate, so parameter names
  // must match without regard to case.
  cases.push_back({"ArchiveBeforeCutOff", archive, {{"cutoffdate", D(kCutOff)}}, residentsAll,
                   residentRows({8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});
  // The start date lies after the cut-off, so rows 3 and 9 join row 8.
  cases.push_back({"ArchiveBeforeStart", archive, {{"cutoffdate", D(kStart)}}, residentsAll,
                   residentRows({3, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});
  // A picked date may carry a time of day: the day alone counts.
  cases.push_back({"ArchiveCutOffCarryingTime", archive, {{"cutoffdate", D(kCutOff + 0.6)}}, residentsAll,
                   residentRows({8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});

  // Lookup items: distinct cleaned values of one field.
  auto items = [&](const std::string& field, const std::string& table, Rows rows) {
    // The inner TRIM takes off spaces, the outer one dots, and UPPER comes last: " .std. " becomes
    // ".std.", then "std", then "STD". The field also serves as alias, so the result column
    // carries the spelling given here, not the table's.
    cases.push_back({"Items" + field,
                     lines({"Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from ",
                            field + ")))) as " + field + " from " + table}),
                     {}, {field}, std::move(rows)});
  };
  // No statement has an ORDER BY, yet the expected lists are sorted: DISTINCT must give its rows
  // in ascending order with null first.
  items("UNIT_TYPE", "Approoms", column({N, T("DOUBLE"), T("SINGLE"), T("TWIN ROOM")}));
  // \xe9 stays as it is under UPPER, which changes only ASCII letters.
  items("BLDG_NAME", "Approoms", column({T("BLOCK A"), T("BLOCK B"), T("CAF\xe9 HOUSE")}));
  items("Dep", "Appres", column({N, T("CAF\xe9"), T("CHEM"), T("MATHS"), T("PHYSICS")}));
  items("Employorg", "Appres", column({N, T("NHS"), T("UNI")}));
  items("Cat", "Appres", column({N, T("STAFF"), T("STUDENT"), T("VISITOR")}));
  items("Howpay", "Appres", column({T("CASH"), T("CHEQUE"), T("STANDING ORDER")}));
  // Null and empty text are two distinct values: cleaning a text down to nothing does not make it
  // null.
  items("Site", "Approoms", column({N, T(""), T("NORTH"), T("SOUTH")}));
  items("StaffGrp", "Appres", column({N, T("GRP1"), T("GRP2")}));
  items("Tenag", "Appres", column({N, T("SHORT"), T("STD")}));
  items("Title", "Appres", column({T("DR"), T("MISS"), T("MR"), T("MRS"), T("MS")}));

  // Standard charges: distinct amounts by kind and per-night flag.
  auto charges = [&](const std::string& field, const std::string& perNight, std::string column,
                     Rows rows) {
    // Field and flag together make the name unique, as in ChargesActRntpmFalse and
    // ChargesActRntpmTrue.
    cases.push_back({"Charges" + field + perNight,
                     lines({"select distinct " + field + " from appres where dateout >= :MyStartDate",
                            "and PerNightTF = \"" + perNight + "\""}),
                     {{"MyStartDate", D(kStart)}}, {std::move(column)}, std::move(rows)});
  };
  // Sorted as amounts: 95.5 comes before 400 and 1200, while as texts "1200" would come first.
  charges("ActRntpm", "False", "ActRntpm", column({N, M(95.5), M(400), M(1200)}));
  charges("SpareRes6", "False", "SpareRes6", column({N, M(15), M(20.5)}));
  // 0 and 0.001 must stay two rows, so amounts may not be rounded to two decimals before they are
  // compared.
  charges("SpareRes7", "False", "SpareRes7", column({N, M(0), M(0.001), M(10)}));
  charges("ActRntpm", "True", "ActRntpm", column({M(25)}));
  charges("SpareRes6", "True", "SpareRes6", column({M(0), M(1.25)}));
  charges("SpareRes7", "True", "SpareRes7", column({M(2.5)}));
  return cases;
}

class DesignStatement : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignStatement, ParsesAndGivesTheExpectedRows) {
  const DesignCase& c = GetParam();
  MemorySourceProvider oldDb = oldDatabase();
  MemorySourceProvider newDb;
  // Added under its file name, though the statement says only appres; the provider has to match
  // the two.
  newDb.add("appres.db", newResidents());

  Query query(c.text);
  ASSERT_TRUE(query.isSelect());
  // Values must be set before open, since a parameter without one is an error when the statement
  // is bound.
  for (const auto& [name, value] : c.parameters) query.setParameter(name, value);
  std::unique_ptr<RowSource> result = query.open(c.onNewDatabase ? newDb : oldDb);
  EXPECT_EQ(columnNames(*result), c.columns);
  EXPECT_EQ(readAll(*result), c.rows);
}

// Names each test after its case, so a failure shows ChargesSource and not a bare index.
INSTANTIATE_TEST_SUITE_P(All, DesignStatement, ::testing::ValuesIn(designCases()),
                         [](const auto& info) { return info.param.name; });

TEST(DesignStatement, ItemsColumnIsTextOfTheFieldSize) {
  MemorySourceProvider db = oldDatabase();
  Query query(lines({"Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from ",
                     "Tenag)))) as Tenag from Appres"}));
  auto result = query.open(db);
  // An assertion, because the next line reads element 0.
  ASSERT_EQ(result->columns().size(), 1u);
  // Trimming and upper-casing cannot lengthen a text, so the computed column keeps the field's
  // size of 25.
  EXPECT_EQ(result->columns()[0], (ColumnInfo{"Tenag", ColumnKind::Text, 25}));
}

// A statement, the table it names and the single change it must describe, either an added or a
// dropped column.
struct AlterCase {
  std::string text;
  std::string table;
  AlterAction action;
};

// These statements are only parsed; no database takes part and no table is altered.
TEST(DesignStatement, AlterTableStatementsDescribeTheChange) {
  const std::vector<AlterCase> cases = {
      {"ALTER TABLE \"APPACC.DB\" ADD CTax Money", "APPACC.DB",
       AddColumn{"CTax", {ColumnKind::Money, 0, 0}}},
      {"ALTER TABLE \"APPACC.DB\" ADD Misc Money", "APPACC.DB",
       AddColumn{"Misc", {ColumnKind::Money, 0, 0}}},
      {"ALTER TABLE \"Appres.db\" ADD CTaxExempt character(1)", "Appres.db",
       AddColumn{"CTaxExempt", {ColumnKind::Text, 1, 0}}},
      {"ALTER TABLE \"APPACC.DB\" DROP CTax", "APPACC.DB", DropColumn{"CTax"}},
  };
  for (const AlterCase& c : cases) {
    SCOPED_TRACE(c.text);
    Query query(c.text);
    ASSERT_FALSE(query.isSelect());
    // The table name keeps its letter case and extension and loses only the quotes.
    EXPECT_EQ(query.alterTable().tableName, c.table);
    // An assertion again, so that the next line does not index an empty list.
    ASSERT_EQ(query.alterTable().actions.size(), 1u);
    EXPECT_EQ(query.alterTable().actions[0], c.action);
  }
}

}  // namespace
}  // namespace dorven::tables::sql
