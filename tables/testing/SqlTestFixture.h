/*
 * Supplies the tables, value shorthands and result readers that query tests share. Each table
 * function builds a new MemoryTable, so a test may change its own without affecting another.
 * oldDatabase registers three of them under their file names, while newResidents is left for a
 * test to add. Dates are written as offsets from kStart and kCutOff, which shows at a glance on
 * which side of a limit a row falls. readAll drains a result row by row, and PrintTo shows the
 * values when a comparison fails.
 */
#pragma once
// A small version 2 database in memory for the local SQL tests: residents,
// rooms and ledger rows chosen so that the design's queries meet nulls,
// whole-day dates carrying a time, repeats after cleaning, texts beyond ASCII
// and amounts whose numeric and text orders differ.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tables/sql/MemoryRowSource.h"
#include "tables/sql/Query.h"

namespace dorven::tables::sql {

// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* out) {
  // GoogleTest finds PrintTo by argument-dependent lookup, which is why it sits in Value's
  // namespace and not in the testing one below.
  switch (v.kind()) {
    case ValueKind::Null: *out << "null"; break;
    case ValueKind::Text: *out << '"' << v.asText() << '"'; break;
    case ValueKind::Integer: *out << v.asInteger(); break;
    case ValueKind::Float: *out << v.asNumber(); break;
    case ValueKind::Date: *out << "day " << v.asDate(); break;
    case ValueKind::Logical: *out << (v.asLogical() ? "true" : "false"); break;
  }
}

}  // namespace dorven::tables::sql

namespace dorven::tables::sql::testing {

// The day number of a calendar date, day 0 being 30/12/1899.
inline double day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  // Subtracting two sys_days gives a whole number of days: 31/12/1899 becomes 1 and 1/4/2003
  // becomes 37712.
  return static_cast<double>(
      (sys_days{year{y} / month{m} / d} - sys_days{year{1899} / December / 30}).count());
}

// One-letter helpers keep the row tables below narrow enough to read as columns.
inline Value T(std::string text) { return Value::text(std::move(text)); }
inline Value I(std::int64_t n) { return Value::integer(n); }
// Value has no money kind, so an amount is held as a Float.
inline Value M(double amount) { return Value::floating(amount); }
inline Value D(double days) { return Value::date(days); }
inline Value L(bool truth) { return Value::logical(truth); }
// Default construction gives the null value, which stands for an empty cell in any column.
inline const Value N{};

// Row dates are offsets from these two days, 37712 and 37257, so changing either moves its rows
// along and keeps them on the same side of the limit.
inline const double kStart = day(2003, 4, 1);   // the ledger start date
inline const double kCutOff = day(2002, 1, 1);  // the archiving cut-off

// Texts differ in case, blanks and dots: "physics.", " Physics" and "Physics" become one once
// trimmed and folded. Rents of 95.5, 400 and 1200 come in exactly the opposite order as texts. Row
// 12 has null amounts where row 11, with the same dates, has figures, and the 0.001 in row 5 is
// small but not zero.
inline MemoryTable residents() {
  MemoryTable t;
  // Cells follow this order. The headings Rent, CTax and Service above the rows stand over
  // ActRntpm, SpareRes6 and SpareRes7.
  t.columns = {{"KeyNo", ColumnKind::AutoInc, 0},     {"UNIT_ID", ColumnKind::Text, 15},
               {"Title", ColumnKind::Text, 4},        {"Surname", ColumnKind::Text, 20},
               {"Cat", ColumnKind::Text, 20},         {"Dep", ColumnKind::Text, 20},
               {"DateIn", ColumnKind::Date, 0},       {"DateOut", ColumnKind::Date, 0},
               {"HowPay", ColumnKind::Text, 15},      {"StaffGrp", ColumnKind::Text, 20},
               {"TenAg", ColumnKind::Text, 25},       {"ActRntpm", ColumnKind::Money, 0},
               {"SpareRes6", ColumnKind::Money, 0},   {"SpareRes7", ColumnKind::Money, 0},
               {"EmployOrg", ColumnKind::Text, 15},   {"PerNightTF", ColumnKind::Logical, 0}};
  // DateOut falls on both sides of each limit. Row 4 ends on s - 1, row 2 on s itself, and row 5
  // at s + 0.5, which is still whole day s. Row 9 ends at c - 0.25, whose whole day is c - 1,
  // while row 10 at c + 0.25 belongs to day c. Row 3 has no end date.
  const double s = kStart;
  const double c = kCutOff;
  // clang-format off
  t.rows = {
    // KeyNo UNIT_ID Title    Surname    Cat          Dep             DateIn        DateOut         HowPay               StaffGrp     TenAg      Rent       CTax      Service  EmployOrg PerNight
    {I(1),  T("U1"), T("mr"),  T("Adams"), T("Student"), T("physics."),   D(s - 400), D(s + 100),     T(" Cheque "),       T("Grp1"),  T("Std"),  M(400),    M(20.5),  M(0),    T("Uni"), L(false)},
    {I(2),  T("U2"), T("Mrs"), T("Brown"), T("student"), T(" Physics"),   D(s - 300), D(s),           T("cheque"),         T("grp1"),  T("Std"),  M(95.5),   M(20.5),  M(10),   T("uni"), L(false)},
    {I(3),  T("U3"), T("MR."), T("Clark"), N,            T("Chem"),       D(s - 200), N,              T("Standing order"), N,          N,         M(1200),   M(0),     M(0),    N,        L(false)},
    {I(4),  T("U4"), T("Dr"),  T("Davis"), T("Staff"),   T("..Maths.."),  D(s - 100), D(s - 1),       T("Cash"),           T("Grp2"),  T("Std"),  M(300),    M(15),    M(0),    T("NHS"), L(false)},
    {I(5),  T("U5"), T("ms"),  T("Evans"), T("Staff"),   T("Maths"),      D(s - 50),  D(s + 0.5),     T("Cash"),           T("Grp2"),  T("Short"),M(400),    M(15),    M(0.001),T("NHS"), L(false)},
    {I(6),  T("U6"), T("Miss"),T("Ford"),  T("Visitor"), T("chem"),       D(s - 20),  D(s + 30),      T("cash"),           N,          T("Short"),M(25),     M(0),     M(2.5),  N,        L(true)},
    {I(7),  T("U7"), T("Dr"),  T("Grey"),  T("Visitor"), N,               D(s - 10),  D(s + 60),      T("Cash."),          N,          T("Short"),M(25),     M(1.25),  M(2.5),  N,        L(true)},
    {I(8),  T("U8"), T("Mr"),  T("Hill"),  T("Staff"),   T("Caf\xe9"),    D(s - 5),   D(s + 10),      T("Cheque"),         T("Grp2"),  T("Std"),  M(500),    M(15),    M(0),    T("Uni"), N},
    {I(9),  T("U9"), T("Mr"),  T("Irwin"), T("Student"), T("Physics"),    D(c - 300), D(c - 1 + 0.75),T("Cheque"),         T("Grp1"),  T("Std"),  M(350),    M(10),    M(0),    T("Uni"), L(false)},
    {I(10), T("U10"),T("Ms"),  T("Jones"), T("Student"), T("Physics"),    D(c - 200), D(c + 0.25),    T("Cheque"),         T("Grp1"),  T("Std"),  M(360),    M(10),    M(0),    T("Uni"), L(false)},
    {I(11), T("U11"),T("Mr"),  T("King"),  T("Staff"),   T("Chem"),       D(s - 30),  D(s + 5),       T("Cash"),           T("Grp2"),  T("Std"),  M(1200),   M(20.5),  M(10),   T("NHS"), L(false)},
    {I(12), T("U12"),T("Mrs"), T("Lee"),   T("Staff"),   T("Chem"),       D(s - 30),  D(s + 5),       T("Cash"),           T("Grp2"),  T("Std"),  N,         N,        N,       T("NHS"), L(false)},
  };
  // clang-format on
  return t;
}

// Trimming dots and blanks and folding case reduces the six SITE cells to four values: north,
// south, null, and the empty text left of "...". The last two must not be confused.
inline MemoryTable rooms() {
  MemoryTable t;
  t.columns = {{"UNIT_ID", ColumnKind::Text, 15},
               {"SITE", ColumnKind::Text, 15},
               {"BLDG_NAME", ColumnKind::Text, 20},
               {"UNIT_TYPE", ColumnKind::Text, 20}};
  // \xe9 is one byte. A hex escape runs on through any hex digits after it, so the blank before
  // "House" also ends the escape.
  t.rows = {
      {T("U1"), T("North"), T("Block A"), T("  single. ")},
      {T("U2"), T("north."), T("block a"), T("Single")},
      {T("U3"), T(" South"), T("Block B"), T("..double..")},
      {T("U4"), N, T("Block B "), N},
      {T("U5"), T("South"), T("Caf\xe9 House"), T("twin room")},
      {T("U6"), T("..."), T("Block A"), T(" TWIN ROOM ")},
  };
  return t;
}

// Reskeyno refers to KeyNo in residents(). The two rows of resident 1, 400 and -400, add up to
// zero, and row 4 has a null RentTF, which is neither true nor false.
inline MemoryTable ledger() {
  MemoryTable t;
  t.columns = {{"ACCKey", ColumnKind::Integer, 0},   {"Reskeyno", ColumnKind::Integer, 0},
               {"Amount", ColumnKind::Money, 0},     {"Date", ColumnKind::Date, 0},
               {"Narrative", ColumnKind::Text, 50},  {"HowPaid", ColumnKind::Text, 15},
               {"RentTF", ColumnKind::Logical, 0},   {"RentRate", ColumnKind::Money, 0},
               {"InvNo", ColumnKind::Number, 0},     {"CTax", ColumnKind::Money, 0},
               {"Misc", ColumnKind::Money, 0}};
  // Rows 2, 3 and 4 surround the start: the day before, the day itself, and 0.75 later, which is
  // still the same whole day. Row 5 has no date at all.
  const double s = kStart;
  t.rows = {
      {I(1), I(1), M(400), D(s - 31), T("Rent"), T("Cheque"), L(true), M(400), N, N, N},
      {I(2), I(1), M(-400), D(s - 1), T("Paid"), T("Cheque"), L(false), N, M(7), N, N},
      {I(3), I(2), M(95.5), D(s), T("Rent"), T("Cash"), L(true), M(95.5), N, M(20.5), N},
      {I(4), I(2), M(10), D(s + 0.75), T("Keys"), N, N, N, N, N, M(10)},
      {I(5), I(5), M(-95.5), N, T("Undated"), T("Cash"), L(false), N, N, N, N},
      {I(6), I(6), M(25), D(s + 3), T("Rent"), T("Cash"), L(true), M(25), N, N, N},
  };
  return t;
}

// The version 4 residents table as the residents step leaves it.
inline MemoryTable newResidents() {
  // OldKeyno leads back to KeyNo in residents(): Hill is 3 here and 8 there. Keyno 4 repeats old
  // key 8 and Keyno 5 has none, so a lookup by old key meets both a duplicate and a null.
  MemoryTable t;
  t.columns = {{"Keyno", ColumnKind::AutoInc, 0}, {"Surname", ColumnKind::Text, 20},
               {"OldKeyno", ColumnKind::Integer, 0}};
  t.rows = {{I(1), T("Adams"), I(1)}, {I(2), T("Brown"), I(2)}, {I(3), T("Hill"), I(8)},
            {I(4), T("Duplicate"), I(8)}, {I(5), T("Nobody"), N}};
  return t;
}

// The old database: residents under "APPRES", rooms, ledger.
inline MemorySourceProvider oldDatabase() {
  MemorySourceProvider db;
  db.add("APPRES.DB", residents());
  db.add("APPROOMS.DB", rooms());
  db.add("APPACC.DB", ledger());
  return db;
}

using Rows = std::vector<std::vector<Value>>;

// Every row of a query result, in the order it gives them.
inline Rows readAll(RowSource& result) {
  // next() must succeed before the first value() call. Each cell is stored as a Value of its own,
  // so the rows stay usable after the source has moved on.
  Rows rows;
  while (result.next()) {
    std::vector<Value> row;
    for (std::size_t i = 0; i < result.columns().size(); ++i) row.push_back(result.value(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Reads the column list without calling next(), so it takes no row away from a later readAll.
inline std::vector<std::string> columnNames(const RowSource& result) {
  std::vector<std::string> names;
  for (const ColumnInfo& column : result.columns()) names.push_back(column.name);
  return names;
}

}  // namespace dorven::tables::sql::testing
