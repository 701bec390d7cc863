// Statements the conversion does not issue, each checked against a plain
// filter written here over the same fixture: the trivially correct model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "tables/testing/SqlTestFixture.h"

namespace dorven::tables::sql {
namespace {

using namespace testing;

// One fixture row, its values found by column name.
class Row {
 public:
  // Holds references only, so the table and the row's values must outlive it; modelRows() makes
  // one for each pass of its loop.
  Row(const MemoryTable& table, const std::vector<Value>& values) : table_(table), values_(values) {}
  // The name must match the fixture's spelling exactly, unlike names in the SQL. A misspelt one
  // throws, so a mistake in a model cannot pass for a null.
  const Value& operator[](const std::string& name) const {
    for (std::size_t i = 0; i < table_.columns.size(); ++i)
      if (table_.columns[i].name == name) return values_[i];
    throw std::out_of_range("fixture has no column " + name);
  }
  // A null comes back as an empty optional, which makes each filter decide what a null does
  // instead of reading a value that is not there.
  std::optional<std::string> text(const std::string& name) const {
    const Value& v = (*this)[name];
    return v.isNull() ? std::nullopt : std::optional(v.asText());
  }
  std::optional<double> number(const std::string& name) const {
    const Value& v = (*this)[name];
    return v.isNull() ? std::nullopt : std::optional(v.asNumber());
  }
  // Drops the time of day, because the SQL compares dates by whole day: 100.25 and 100.75 both
  // give 100.
  std::optional<double> day(const std::string& name) const {
    const Value& v = (*this)[name];
    return v.isNull() ? std::nullopt : std::optional(std::floor(v.asDate()));
  }
  std::optional<bool> logical(const std::string& name) const {
    const Value& v = (*this)[name];
    return v.isNull() ? std::nullopt : std::optional(v.asLogical());
  }

 private:
  const MemoryTable& table_;
  const std::vector<Value>& values_;
};

using Filter = std::function<bool(const Row&)>;
using Projection = std::function<std::vector<Value>(const Row&)>;

// The names are captured by copy, since the returned function outlives the argument. Values come
// out in the order of the names, whatever the order in the table.
Projection columnsOf(std::vector<std::string> names) {
  return [names](const Row& r) {
    std::vector<Value> out;
    for (const std::string& n : names) out.push_back(r[n]);
    return out;
  };
}

const Filter kEvery = [](const Row&) { return true; };

// One statement beside its model: keep stands for the WHERE clause and project for the column
// list. Cases are filled in by position, so one that sets the table must also write distinct and
// parameters before it, as in false, {}, "appacc".
struct ModelCase {
  std::string text;
  Filter keep;
  Projection project;
  std::vector<std::string> names;  // the result's column names
  bool distinct = false;
  std::vector<std::pair<std::string, Value>> parameters = {};
  std::string table = "appres";
};

// Works out the expected rows without the parser or the query. Without distinct the rows stay in
// fixture order, and the test compares that order as well.
Rows modelRows(const ModelCase& c) {
  MemorySourceProvider db = oldDatabase();
  // Kept in a local because each Row refers into it; the projected rows hold copies and do not
  // depend on it after the return.
  const MemoryTable table = c.table == "appres" ? residents() : ledger();
  Rows rows;
  for (const auto& values : table.rows) {
    Row row(table, values);
    if (c.keep(row)) rows.push_back(c.project(row));
  }
  if (c.distinct) {
    // The first column that differs decides: (A, 2) comes after (A, 1), and rows equal in every
    // column give 0. Where a null sorts is left to compareValues().
    auto order = [](const std::vector<Value>& a, const std::vector<Value>& b) {
      for (std::size_t i = 0; i < a.size(); ++i)
        if (int o = compareValues(a[i], b[i])) return o;
      return 0;
    };
    // std::unique drops only neighbours, so equal rows must be brought together first. The sort
    // also gives the ascending order expected of DISTINCT.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return order(a, b) < 0; });
    rows.erase(std::unique(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return order(a, b) == 0; }),
               rows.end());
  }
  return rows;
}

// Works on its own copy of the text. The test for empty ends the loop when there is nothing but
// dots: "..." becomes "".
std::string dropDots(std::string s, bool front, bool back) {
  while (front && !s.empty() && s.front() == '.') s.erase(s.begin());
  while (back && !s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::vector<ModelCase> modelCases() {
  // The filters compare floored days with s itself, so they need kStart to be a whole number.
  // Given that, D(s + 10.9) falls on day s + 10, which is why the filter for :late tests for more
  // than s + 10.
  const double s = kStart;
  const Value d = D(s);
  // The predicate runs only when there is a value, so a null fails every comparison, <> included.
  // The lambda copies the col pointer, which is sound for string literals because they last as
  // long as the program.
  auto textIs = [](const char* col, auto pred) {
    return Filter([=](const Row& r) { auto v = r.text(col); return v && pred(*v); });
  };
  // Money and integer columns are both read as double, so one helper serves both. The comparisons
  // are exact; 95.25 has an exact binary form.
  auto numberIs = [](const char* col, auto pred) {
    return Filter([=](const Row& r) { auto v = r.number(col); return v && pred(*v); });
  };
  // The time of day is already gone when the predicate runs: a DateOut of s + 0.5 passes v == s
  // and fails v > s.
  auto dayIs = [](const char* col, auto pred) {
    return Filter([=](const Row& r) { auto v = r.day(col); return v && pred(*v); });
  };
  // The predicate gets the stored logical, so both = "false" and <> "TRUE" are modelled as !v. A
  // null fails these and their opposites alike.
  auto logicalIs = [](const char* col, auto pred) {
    return Filter([=](const Row& r) { auto v = r.logical(col); return v && pred(*v); });
  };
  // Shared by the cases that select KeyNo alone, where only the choice of rows is under test.
  const Projection keys = columnsOf({"KeyNo"});
  const std::vector<std::string> keyName = {"KeyNo"};

  return {
      // Column lists and aliases.
      {"select Surname, UNIT_ID from appres", kEvery, columnsOf({"Surname", "UNIT_ID"}), {"Surname", "UNIT_ID"}},
      {"select surname as Name, keyno AS k from \"APPRES.DB\"", kEvery, columnsOf({"Surname", "KeyNo"}), {"Name", "k"}},
      {"select KeyNo, KeyNo as Again, \"Lit\" as L, 7 as Seven from appres", kEvery,
       [](const Row& r) { return std::vector<Value>{r["KeyNo"], r["KeyNo"], T("Lit"), I(7)}; },
       {"KeyNo", "Again", "L", "Seven"}},
      {"select upper(Surname) from appres", kEvery,
       [](const Row& r) {
         // value() throws on an empty optional, so this case relies on every fixture row having a
         // Surname.
         std::string u = r.text("Surname").value();
         // std::toupper needs a value that fits an unsigned char, hence the inner cast. In the
         // default "C" locale it changes a..z only, as the SQL's UPPER does.
         for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return std::vector<Value>{T(u)};
       },
       {"COLUMN1"}},
      {"select trim(leading \".\" from Dep) as a, trim(trailing \".\" from Dep) as b, trim(Dep) as c from appres",
       kEvery,
       [](const Row& r) {
         auto dep = r.text("Dep");
         // TRIM gives null for null, so a null Dep makes all three columns null.
         if (!dep) return std::vector<Value>{N, N, N};
         // TRIM without a side or a character takes blanks off both ends and leaves inner ones: "
         // a b " becomes "a b".
         std::string blanksOff = *dep;
         while (!blanksOff.empty() && blanksOff.front() == ' ') blanksOff.erase(blanksOff.begin());
         while (!blanksOff.empty() && blanksOff.back() == ' ') blanksOff.pop_back();
         // Each of the first two columns loses dots on one side only: "..x." gives "x." for
         // leading and "..x" for trailing.
         return std::vector<Value>{T(dropDots(*dep, true, false)), T(dropDots(*dep, false, true)), T(blanksOff)};
       },
       {"a", "b", "c"}},
      {"select appres.Title, \"APPRES\".surname, appres.\"KeyNo\" from appres where \"appres\".title = \"Dr\"",
       textIs("Title", [](auto v) { return v == "Dr"; }), columnsOf({"Title", "Surname", "KeyNo"}),
       {"Title", "Surname", "KeyNo"}},

      // Text comparisons (a null Cat never matches, not even <>).
      {"select KeyNo from appres where Surname = \"Clark\"", textIs("Surname", [](auto v) { return v == "Clark"; }), keys, keyName},
      {"select KeyNo from appres where Cat <> \"Staff\"", textIs("Cat", [](auto v) { return v != "Staff"; }), keys, keyName},
      {"select KeyNo from appres where Surname < \"D\"", textIs("Surname", [](auto v) { return v < "D"; }), keys, keyName},
      {"select KeyNo from appres where Surname <= \"Davis\"", textIs("Surname", [](auto v) { return v <= "Davis"; }), keys, keyName},
      {"select KeyNo from appres where Cat > \"Staff\"", textIs("Cat", [](auto v) { return v > "Staff"; }), keys, keyName},
      {"select KeyNo from appres where Cat >= \"Student\"", textIs("Cat", [](auto v) { return v >= "Student"; }), keys, keyName},
      {"select KeyNo from appres where Cat = \"staff\"", textIs("Cat", [](auto v) { return v == "staff"; }), keys, keyName},
      {"select KeyNo from appres where UPPER(Cat) = \"STAFF\"", textIs("Cat", [](auto v) { return v == "Staff"; }), keys, keyName},

      // Number comparisons, money and integer columns, whole and decimal literals.
      {"select KeyNo from appres where ActRntpm = 400", numberIs("ActRntpm", [](double v) { return v == 400; }), keys, keyName},
      {"select KeyNo from appres where ActRntpm <> 400", numberIs("ActRntpm", [](double v) { return v != 400; }), keys, keyName},
      {"select KeyNo from appres where ActRntpm < 300", numberIs("ActRntpm", [](double v) { return v < 300; }), keys, keyName},
      {"select KeyNo from appres where ActRntpm <= 300", numberIs("ActRntpm", [](double v) { return v <= 300; }), keys, keyName},
      {"select KeyNo from appres where ActRntpm > 95.25", numberIs("ActRntpm", [](double v) { return v > 95.25; }), keys, keyName},
      {"select KeyNo from appres where ActRntpm >= 1200", numberIs("ActRntpm", [](double v) { return v >= 1200; }), keys, keyName},
      {"select KeyNo from appres where KeyNo > 5", numberIs("KeyNo", [](double v) { return v > 5; }), keys, keyName},
      {"select KeyNo from appres where 400 = ActRntpm", numberIs("ActRntpm", [](double v) { return v == 400; }), keys, keyName},

      // Date comparisons with a date parameter, by day.
      {"select KeyNo from appres where DateOut = :d", dayIs("DateOut", [=](double v) { return v == s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateOut <> :d", dayIs("DateOut", [=](double v) { return v != s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateOut < :d", dayIs("DateOut", [=](double v) { return v < s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateOut <= :d", dayIs("DateOut", [=](double v) { return v <= s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateOut > :d", dayIs("DateOut", [=](double v) { return v > s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateOut >= :D", dayIs("DateOut", [=](double v) { return v >= s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where :d <= DateOut", dayIs("DateOut", [=](double v) { return v >= s; }), keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where DateIn < :early and DateOut > :late",
       [=](const Row& r) { auto in = r.day("DateIn"), out = r.day("DateOut"); return in && out && *in < s - 100 && *out > s + 10; },
       keys, keyName, false, {{"early", D(s - 100)}, {"late", D(s + 10.9)}}},

      // Logical comparisons with "True"/"False" in any letter case.
      {"select KeyNo from appres where PerNightTF = \"True\"", logicalIs("PerNightTF", [](bool v) { return v; }), keys, keyName},
      {"select KeyNo from appres where PerNightTF = \"false\"", logicalIs("PerNightTF", [](bool v) { return !v; }), keys, keyName},
      {"select KeyNo from appres where PerNightTF <> \"TRUE\"", logicalIs("PerNightTF", [](bool v) { return !v; }), keys, keyName},
      {"select KeyNo from appres where \"True\" = PerNightTF", logicalIs("PerNightTF", [](bool v) { return v; }), keys, keyName},
      {"select ACCKey from appacc where RentTF = \"True\"", logicalIs("RentTF", [](bool v) { return v; }),
       columnsOf({"ACCKey"}), {"ACCKey"}, false, {}, "appacc"},

      // AND of three terms, parentheses, letter case, blanks and line breaks.
      {"select KeyNo from appres where dateout >= :d and PerNightTF = \"False\" and ActRntpm < 1000",
       [=](const Row& r) {
         // Each value is checked for null before it is read, because a null makes its term false
         // and one false term settles the AND. Day s itself passes, as the statement says >=.
         auto out = r.day("DateOut"); auto pn = r.logical("PerNightTF"); auto rent = r.number("ActRntpm");
         return out && *out >= s && pn && !*pn && rent && *rent < 1000;
       },
       keys, keyName, false, {{"d", d}}},
      {"select KeyNo from appres where (KeyNo > 2 and KeyNo < 9) and (Title = \"Dr\")",
       [](const Row& r) { auto k = r.number("KeyNo").value(); return k > 2 && k < 9 && r.text("Title") == "Dr"; },
       keys, keyName},
      {"SeLeCt SURNAME FrOm APPRES WhErE PERNIGHTTF = \"true\" AnD keyNO > 6",
       [](const Row& r) { return r.logical("PerNightTF") == true && r.number("KeyNo").value() > 6; },
       columnsOf({"Surname"}), {"Surname"}},
      {"select\tSurname\n,\r\nKeyNo\n\nfrom\tappres\r\nwhere\n(\nKeyNo\n>=\n3\n)\nand\tKeyNo<=5\r\n",
       [](const Row& r) { auto k = r.number("KeyNo").value(); return k >= 3 && k <= 5; },
       columnsOf({"Surname", "KeyNo"}), {"Surname", "KeyNo"}},

      // DISTINCT over several columns: ascending, repeats gone, nulls first.
      {"select distinct Cat, Title from appres", kEvery, columnsOf({"Cat", "Title"}), {"Cat", "Title"}, true},
      {"select distinct PerNightTF from appres", kEvery, columnsOf({"PerNightTF"}), {"PerNightTF"}, true},
      {"select distinct DateOut from appres where KeyNo >= 2", numberIs("KeyNo", [](double v) { return v >= 2; }),
       columnsOf({"DateOut"}), {"DateOut"}, true},
      {"select distinct * from appacc where Amount < 50", numberIs("Amount", [](double v) { return v < 50; }),
       [](const Row& r) {
         // The columns are listed by hand in the order expected of *, so the case also pins that
         // order and fails if a column is missing from the result.
         std::vector<Value> all;
         for (const char* n : {"ACCKey", "Reskeyno", "Amount", "Date", "Narrative", "HowPaid", "RentTF",
                               "RentRate", "InvNo", "CTax", "Misc"})
           all.push_back(r[n]);
         return all;
       },
       {"ACCKey", "Reskeyno", "Amount", "Date", "Narrative", "HowPaid", "RentTF", "RentRate", "InvNo", "CTax", "Misc"},
       true, {}, "appacc"},
  };
}

// Runs every case through Query and compares first the column names, then the rows with their
// order.
TEST(ModelQueries, EachStatementGivesWhatThePlainFilterGives) {
  for (const ModelCase& c : modelCases()) {
    // All cases share one loop body, so the trace is what tells which statement a failure belongs
    // to.
    SCOPED_TRACE(c.text);
    MemorySourceProvider db = oldDatabase();
    Query query(c.text);
    // One case sets d for a statement that writes :D, so it passes only if parameter names match
    // in any letter case.
    for (const auto& [name, value] : c.parameters) query.setParameter(name, value);
    std::unique_ptr<RowSource> result = query.open(db);
    // EXPECT rather than ASSERT: after a wrong name the rows are still compared and the later
    // cases still run.
    EXPECT_EQ(columnNames(*result), c.names);
    Rows expected = modelRows(c);
    EXPECT_EQ(readAll(*result), expected);
  }
}

}  // namespace
}  // namespace dorven::tables::sql
