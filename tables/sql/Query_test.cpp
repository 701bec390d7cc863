// How a prepared query binds to its table, streams, sorts and fails.

#include <gtest/gtest.h>

#include "tables/testing/SqlTestFixture.h"

namespace dorven::tables::sql {
namespace {

using namespace testing;

// Runs the text from parsing to the last row, so it catches errors raised at open as well as those
// met while reading. Ending without a SqlError throws a runtime_error, which fails the calling
// test.
SqlError openError(const std::string& text, std::vector<std::pair<std::string, Value>> parameters = {}) {
  MemorySourceProvider db = oldDatabase();
  Query query(text);
  for (const auto& [name, value] : parameters) query.setParameter(name, value);
  try {
    auto result = query.open(db);
    readAll(*result);
  } catch (const SqlError& e) {
    return e;
  }
  throw std::runtime_error("no SqlError from: " + text);
}

TEST(Query, StatementsThatDoNotFitTheTableFailAtTheOffendingToken) {
  struct Case {
    std::string text;
    SourcePosition position;
    std::string problem;
  };
  // Positions are line and column, both counted from 1. Kinds that cannot be compared are reported
  // at the operator: in the dateout case the column name starts at 28 and the >= at 36. A text
  // that is no logical is reported at the text itself, and a qualified column at its table name.
  const std::vector<Case> cases = {
      {"select Surnam from appres", {1, 8}, "unknown column Surnam"},
      {"select * from appres where\n  appres.nosuch = 1", {2, 3}, "unknown column nosuch"},
      {"select * from appres where dateout >= :d", {1, 39}, "parameter :d has no value"},
      {"select * from appres where dateout >= \"1/4/2003\"", {1, 36}, "cannot compare a date with a text"},
      {"select * from appres where ActRntpm = \"400\"", {1, 37}, "cannot compare a float with a text"},
      {"select * from appres where PerNightTF = 1", {1, 39}, "cannot compare a logical with a integer"},
      {"select * from appres where PerNightTF = \"yes\"", {1, 41}, "not \"yes\""},
      {"select upper(KeyNo) from appres", {1, 8}, "UPPER needs a text, not a integer"},
      {"select * from appres where trim(DateOut) = \"x\"", {1, 28}, "TRIM needs a text"},
      // Only known row by row: the text a logical meets is worked out per row.
      {"select * from appres where PerNightTF = UPPER(Cat)", {1, 41}, "not \"STUDENT\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SqlError e = openError(c.text);
    EXPECT_EQ(e.position(), c.position) << e.what();
    // Looks for a part of the message only, so its wording around that part may change.
    EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
  }
}

TEST(Query, AMissingTableIsTheProvidersError) {
  MemorySourceProvider db = oldDatabase();
  // The provider's own exception must come through as it is, not turned into a SqlError.
  EXPECT_THROW(Query("select * from nosuch").open(db), std::out_of_range);
}

TEST(Query, ParametersAreNamedWithoutRegardToCase) {
  Query query("select * from appres where dateout >= :MyStartDate and datein < :mystartdate");
  // Two spellings of one name make a single parameter, listed as first written, so the one
  // setParameter call below serves both comparisons.
  EXPECT_EQ(query.parameterNames(), std::vector<std::string>{"MyStartDate"});
  query.setParameter("MYSTARTDATE", D(kStart));
  MemorySourceProvider db = oldDatabase();
  EXPECT_NO_THROW(query.open(db));
  EXPECT_THROW(query.setParameter("other", D(kStart)), QueryError);
}

TEST(Query, MisusesAreQueryErrors) {
  MemorySourceProvider db = oldDatabase();
  Query alter("ALTER TABLE \"APPACC.DB\" ADD CTax Money");
  EXPECT_THROW(alter.open(db), QueryError);
  // An ALTER TABLE has an empty parameter list, so whatever name is given here is refused.
  EXPECT_THROW(alter.setParameter("d", D(1)), QueryError);
  EXPECT_THROW(Query("select * from appres").alterTable(), QueryError);
}

TEST(Query, OnePreparedQueryOpensWithEachParameterValue) {
  MemorySourceProvider db = oldDatabase();
  Query query("select KeyNo from appres where (\"appres\".dateout < :CutOffdate )");
  query.setParameter("cutoffdate", D(kCutOff));
  // The same Query is opened twice with a new value in between; each open() takes the values set
  // at that moment, and the rows come in table order.
  EXPECT_EQ(readAll(*query.open(db)), (Rows{{I(9)}}));
  query.setParameter("cutoffdate", D(kStart));
  EXPECT_EQ(readAll(*query.open(db)), (Rows{{I(4)}, {I(9)}, {I(10)}}));
}

TEST(Query, AnOpenResultKeepsItsParametersAndItsSnapshot) {
  MemorySourceProvider db = oldDatabase();
  Query query("select KeyNo from appres where dateout < :d");
  query.setParameter("d", D(kCutOff));
  std::unique_ptr<RowSource> result = query.open(db);
  // Both the parameter and the table are changed between open and the first read. Row 9 alone must
  // still come out: the later date would also let in 4 and 10, and the new table has no rows.
  query.setParameter("d", D(kStart));
  db.add("appres", MemoryTable{residents().columns, {}});
  EXPECT_EQ(readAll(*result), (Rows{{I(9)}}));
}

TEST(Query, ANullParameterMatchesNothing) {
  MemorySourceProvider db = oldDatabase();
  Query query("select KeyNo from appres where dateout <> :d");
  // A parameter set to null differs from one never set: the unset one is an error at open, while
  // the null one makes even <> fail for each row.
  query.setParameter("d", Value());
  EXPECT_TRUE(readAll(*query.open(db)).empty());
}

// Counts how far the table has been read.
class CountingSource : public RowSource {
 public:
  // The count lives in the provider, because a DISTINCT result drops its source before the test
  // looks at the number. The provider must outlive the sources it opens.
  CountingSource(std::unique_ptr<RowSource> inner, int& reads) : inner_(std::move(inner)), reads_(reads) {}
  const std::vector<ColumnInfo>& columns() const override { return inner_->columns(); }
  bool next() override {
    // Counted before the inner call, so the call that finds the end adds one too.
    ++reads_;
    return inner_->next();
  }
  const Value& value(std::size_t column) const override { return inner_->value(column); }

 private:
  std::unique_ptr<RowSource> inner_;
  int& reads_;
};

class CountingProvider : public SourceProvider {
 public:
  std::unique_ptr<RowSource> open(const std::string& name) override {
    return std::make_unique<CountingSource>(db_.open(name), reads);
  }
  int reads = 0;

 private:
  MemorySourceProvider db_ = oldDatabase();
};

TEST(Query, APlainSelectReadsTheTableOnlyAsFarAsItsCaller) {
  CountingProvider db;
  // The Query is a temporary, gone after this statement; the result stays usable because it shares
  // the parsed statement.
  auto result = Query("select Surname from appres where Title = \"Dr\"").open(db);
  // Opening checks names and kinds against the columns only and moves to no row.
  EXPECT_EQ(db.reads, 0);
  ASSERT_TRUE(result->next());
  EXPECT_EQ(result->value(0), T("Davis"));
  EXPECT_EQ(db.reads, 4);  // the first Dr is the fourth resident
}

TEST(Query, ADistinctSelectReadsTheWholeTableAtOpen) {
  CountingProvider db;
  auto result = Query("select distinct Title from appres where Title = \"Dr\"").open(db);
  EXPECT_EQ(db.reads, 13);  // twelve rows and the end
  EXPECT_EQ(readAll(*result), (Rows{{T("Dr")}}));
}

TEST(Query, DistinctSortsTextsByByteAndPutsOneNullFirst) {
  MemorySourceProvider db = oldDatabase();
  // Small letters follow capitals in byte order, so "student" comes after "Visitor" and stays
  // apart from "Student".
  EXPECT_EQ(readAll(*Query("select distinct Cat from appres").open(db)),
            (Rows{{N}, {T("Staff")}, {T("Student")}, {T("Visitor")}, {T("student")}}));
}

TEST(Query, ResultColumnsTakeTheirKindFromTheSource) {
  MemorySourceProvider db = oldDatabase();
  auto result = Query("select DateOut, ActRntpm as Rent, PerNightTF, trim(UNIT_ID) from appres").open(db);
  // A plain column keeps the name, kind and size of its source column, with an alias replacing
  // just the name. The TRIM has no alias and is the fourth item, hence COLUMN4, and it takes its
  // size of 15 from UNIT_ID.
  EXPECT_EQ(result->columns(), (std::vector<ColumnInfo>{{"DateOut", ColumnKind::Date, 0},
                                                        {"Rent", ColumnKind::Money, 0},
                                                        {"PerNightTF", ColumnKind::Logical, 0},
                                                        {"COLUMN4", ColumnKind::Text, 15}}));
}

TEST(ValueOrder, FollowsTheLocalSqlOrder) {
  EXPECT_LT(compareValues(T("Z"), T("\xe9")), 0);  // bytes above 127 sort last
  EXPECT_LT(compareValues(T("B"), T("a")), 0);     // capitals before small letters
  EXPECT_LT(compareValues(T("ab"), T("abc")), 0);
  // Null sorts below the empty text and below even a huge negative number, and it equals itself
  // here, which lets DISTINCT fold nulls into one. A condition treats null differently and does
  // not match it.
  EXPECT_LT(compareValues(N, T("")), 0);
  EXPECT_LT(compareValues(N, M(-1e300)), 0);
  EXPECT_EQ(compareValues(N, N), 0);
  // Integers and floats compare by amount, so 95.5 is less than 400 and the two forms of 400 are
  // equal.
  EXPECT_LT(compareValues(M(95.5), I(400)), 0);
  EXPECT_EQ(compareValues(I(400), M(400)), 0);
  EXPECT_LT(compareValues(I(9007199254740993), I(9007199254740994)), 0);
  // Dates compare by whole day: a fraction of 0.99 stays on the same day, while going back 0.01
  // lands on the day before.
  EXPECT_EQ(compareValues(D(kStart), D(kStart + 0.99)), 0);
  EXPECT_LT(compareValues(D(kStart - 0.01), D(kStart)), 0);
  EXPECT_LT(compareValues(L(false), L(true)), 0);
  // A text has no order against a number, so the call throws rather than returning some result.
  EXPECT_THROW(compareValues(T("1"), I(1)), std::logic_error);
}

// A type as written after ADD, and the column type it must parse to.
struct TypeCase {
  std::string word;
  ColumnType type;
};

TEST(AlterTable, TypeWordsGiveANeutralColumnType) {
  // In a BLOB the second number picks the kind and is not kept: 1 Memo, 2 Binary, 3 FormattedMemo,
  // 4 Ole, 5 Graphic. The first stays in the result, so BLOB(10,1) becomes Memo with 10 and 0.
  // NUMERIC(10,2) and DECIMAL(20, 4) keep both numbers but give different kinds, Number and Bcd.
  const std::vector<TypeCase> cases = {
      {"Money", {ColumnKind::Money, 0, 0}},         {"SMALLINT", {ColumnKind::SmallInt, 0, 0}},
      {"integer", {ColumnKind::Integer, 0, 0}},     {"INT", {ColumnKind::Integer, 0, 0}},
      {"AUTOINC", {ColumnKind::AutoInc, 0, 0}},     {"FLOAT", {ColumnKind::Number, 0, 0}},
      {"NUMERIC", {ColumnKind::Number, 0, 0}},      {"NUMERIC(10,2)", {ColumnKind::Number, 10, 2}},
      {"DECIMAL(20, 4)", {ColumnKind::Bcd, 20, 4}}, {"DATE", {ColumnKind::Date, 0, 0}},
      {"TIME", {ColumnKind::Time, 0, 0}},           {"TIMESTAMP", {ColumnKind::Timestamp, 0, 0}},
      {"BOOLEAN", {ColumnKind::Logical, 0, 0}},     {"Logical", {ColumnKind::Logical, 0, 0}},
      {"CHAR(20)", {ColumnKind::Text, 20, 0}},      {"VARCHAR(255)", {ColumnKind::Text, 255, 0}},
      {"character ( 1 )", {ColumnKind::Text, 1, 0}}, {"BLOB(10,1)", {ColumnKind::Memo, 10, 0}},
      {"BLOB(0,2)", {ColumnKind::Binary, 0, 0}},    {"BLOB(1,3)", {ColumnKind::FormattedMemo, 1, 0}},
      {"BLOB(0,4)", {ColumnKind::Ole, 0, 0}},       {"BLOB(0,5)", {ColumnKind::Graphic, 0, 0}},
      {"BYTES(16)", {ColumnKind::Bytes, 16, 0}},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.word);
    // The quoted name holds a space and stands after ADD, so it is read as a column name and loses
    // its quotes.
    Query query("alter table appacc add \"New col\" " + c.word);
    // ASSERT stops the test here when the count is wrong, since the next line reads the first
    // action.
    ASSERT_EQ(query.alterTable().actions.size(), 1u);
    EXPECT_EQ(query.alterTable().actions[0], AlterAction(AddColumn{"New col", c.type}));
  }
}

TEST(AlterTable, SeveralActionsKeepTheirOrder) {
  // Mixes ADD and DROP across CRLF line ends, with one name quoted and the others bare. The caller
  // carries the actions out from this list, so their order has to be that of the text.
  Query query("ALTER TABLE appacc\r\n  ADD CTax MONEY,\r\n  DROP \"Old\", ADD Note CHAR(5)");
  EXPECT_EQ(query.alterTable().tableName, "appacc");
  EXPECT_EQ(query.alterTable().actions,
            (std::vector<AlterAction>{AddColumn{"CTax", {ColumnKind::Money, 0, 0}}, DropColumn{"Old"},
                                      AddColumn{"Note", {ColumnKind::Text, 5, 0}}}));
}

}  // namespace
}  // namespace dorven::tables::sql
