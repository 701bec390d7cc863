// Statements outside the subset fail with an SqlError that says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tables/sql/Query.h"

namespace dorven::tables::sql {
namespace {

// One corpus line. The reason only labels a failure in the trace; it is not compared with the
// error's message.
struct BadQuery {
  std::string statement;
  std::string reason;
};

// Finds the file beside this source through __FILE__, so the source tree must be present when the
// test runs. A file that cannot be opened gives an empty list, since getline fails at once.
std::vector<BadQuery> corpus() {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / "bad_queries.txt");
  std::vector<BadQuery> queries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    // The last tab divides the line, so a statement may contain tabs but a reason may not. An
    // empty line has no tab and throws.
    std::size_t tab = line.rfind('\t');
    if (tab == std::string::npos) throw std::runtime_error("corpus line without a reason: " + line);
    queries.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return queries;
}

TEST(BadQueries, EachFailsWithAPositionInsideTheStatement) {
  std::vector<BadQuery> queries = corpus();
  // Without this check a missing corpus would let the loop run zero times and the test pass.
  ASSERT_FALSE(queries.empty()) << "corpus not found beside " << __FILE__;
  for (const BadQuery& q : queries) {
    SCOPED_TRACE(q.statement + "  (" + q.reason + ")");
    try {
      Query query(q.statement);
      // Unlike FAIL, this records the failure and goes on to the next statement.
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      // One line each: the column is within the text, or just past its end.
      EXPECT_EQ(e.position().line, 1);
      EXPECT_GE(e.position().column, 1);
      EXPECT_LE(e.position().column, static_cast<int>(q.statement.size()) + 1);
      // The message must repeat the very position that position() returns.
      EXPECT_NE(std::string(e.what()).find("line 1, column " + std::to_string(e.position().column)),
                std::string::npos);
    }
  }
}

struct PositionCase {
  std::string statement;
  SourcePosition position;
  std::string problem;  // a part of the message
};

TEST(BadQueries, ThePositionPointsAtTheOffendingToken) {
  const std::vector<PositionCase> cases = {
      {"select * from appres order by dateout", {1, 22}, "found keyword 'order'"},
      {"select keyno\r\nfrom appres\r\nwhere keyno >= :d or keyno < 2", {3, 19}, "found keyword 'or'"},
      {"select keyno\rfrom appres\nwhere\n\n  keyno >= :d ;", {5, 15}, "';'"},
      {"select * from appres where cat = 'a'", {1, 34}, "'''"},
      {"select lower(surname) from appres", {1, 8}, "function lower is not supported"},
      {"select * from appres where cat = \"a", {1, 34}, "never closed"},
      {"select\t*\tfrom\tappres\twhere\tdate = :d", {1, 28}, "found keyword 'date'"},
      {"select * from appres where appacc.\"date\" >= :d", {1, 28}, "\"appacc\""},
      {"select * from appres where cat = \"a\" and keyno", {1, 42}, "expected a comparison"},
      {"select * from", {1, 14}, "found end of statement"},
      {"ALTER TABLE \"APPACC.DB\" ADD Name character(256)", {1, 44}, "1 to 255"},
      {"ALTER TABLE \"APPACC.DB\" ADD Notes BLOB(10,6)", {1, 43}, "BLOB type"},
      {"ALTER TABLE \"APPACC.DB\" ADD CTax Money(8)", {1, 39}, "MONEY takes no size"},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.statement);
    try {
      Query query(c.statement);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.position(), c.position) << e.what();
      // Only a part of the problem text is looked for, while the position has to match exactly.
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
  }
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Deep nesting once exhausted the parser's stack and crashed the program.
TEST(BadQueries, NestingTooDeepIsAnErrorNotACrash) {
  // Each statement below nests this many levels in another construct: parentheses, UPPER and TRIM.
  const int deep = 100'000;
  const std::vector<std::string> statements = {
      "select * from appres where " + repeated("(", deep) + "cat = \"a\"" + repeated(")", deep),
      "select " + repeated("upper(", deep) + "cat" + repeated(")", deep) + " from appres",
      "select " + repeated("trim(both from ", deep) + "cat" + repeated(")", deep) + " from appres",
  };
  for (const std::string& statement : statements) {
    // Cut short because the whole statement runs to hundreds of thousands of characters.
    SCOPED_TRACE(statement.substr(0, 40));
    try {
      Query query(statement);
      ADD_FAILURE() << "accepted";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.problem(), "expression nested too deeply");
    }
  }
  // The other side of the limit: 150 levels must still parse, so the limit may not be lowered
  // beneath that.
  EXPECT_NO_THROW(Query("select * from appres where " + repeated("(", 150) + "cat = \"a\"" + repeated(")", 150)));
}

}  // namespace
}  // namespace dorven::tables::sql
