/*
 * Compares the old and new tables after a run and turns whatever does not balance into warning
 * lines. Reconcile reads the old resident keys first, because the three comparisons after it all
 * take them. Those comparisons are handed one shared result, and the warnings are drawn up last
 * from the tables and money it then holds. The small helpers before it open a table for the length
 * of a scope, read fields that may be blank or absent, and bring amounts to whole pence.
 */
#include "app/Reconciliation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/ReconciliationCounting.h"
#include "common/Procsfx.h"

namespace dorven::app {

namespace reconciliation {

OpenTable::OpenTable(tables::Database& database, const std::string& fileName) : table_(database, fileName) {
  table_.open();
}

OpenTable::~OpenTable() { table_.close(); }

const tables::Field* OpenTable::field(std::string_view name) { return table_.findField(name); }

bool tableExists(tables::Database& database, const std::string& fileName) {
  return database.storage().exists(database.tableFile(fileName));
}

std::int64_t recordsOf(tables::Database& database, const std::string& fileName) {
  if (!tableExists(database, fileName)) return 0;
  tables::Table table(database, fileName);
  table.open();
  const std::int64_t count = table.recordCount();
  table.close();
  return count;
}

// A null pointer, for a field the table lacks, counts as blank, so the three readers below give 0
// or an empty text for it instead of failing.
bool isBlank(const tables::Field* field) { return field == nullptr || field->isNull(); }
double moneyOf(const tables::Field* field) { return isBlank(field) ? 0.0 : field->asFloat(); }
std::int64_t integerOf(const tables::Field* field) { return isBlank(field) ? 0 : field->asInteger(); }
std::string textOf(const tables::Field* field) { return isBlank(field) ? std::string() : field->asString(); }
// The product can fall just below a whole number (19.99 * 100.0 gives slightly less than 1999), so
// it is rounded; a plain cast would lose a penny.
std::int64_t pence(double amount) { return std::llround(RoundToPence(amount) * 100.0); }

std::string listName(int itemType) {
  switch (itemType) {
    case 1: return "how-pay";
    case 2: return "charge kind";
    case 3: return "department";
    case 4: return "employer";
    case 5: return "category";
    case 6: return "tenancy agreement";
    case 7: return "staff group";
    case 8: return "title";
    case 9: return "site";
    case 10: return "building";
    case 11: return "unit type";
    default: return "list " + std::to_string(itemType);
  }
}

// The blank test must come first: a blank code is not an unmatched text and must not be counted as
// one.
bool isCodeZero(const tables::Field* code) { return !isBlank(code) && code->asInteger() == 0; }

std::string codeZeroNote(std::int64_t count, int itemType) {
  return std::to_string(count) + " with " + listName(itemType) + " code 0 (a text that found no item in list " +
         std::to_string(itemType) + ")";
}

void noteCodesZero(tables::Database& newData, const std::string& fileName,
                   const std::vector<std::pair<std::string, int>>& codeFields, TableReconciliation& table) {
  if (!tableExists(newData, fileName)) return;
  OpenTable records(newData, fileName);
  std::vector<const tables::Field*> fields;
  // The fields keep the order of codeFields, so that one index serves the field, its count and its
  // list number. A field that is not found stays in place as null and counts no zeros.
  for (const auto& [name, list] : codeFields) fields.push_back(records.field(name));
  std::vector<std::int64_t> zeros(codeFields.size(), 0);
  for (records.first(); !records.atEnd(); records.next())
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (isCodeZero(fields[i])) ++zeros[i];
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (zeros[i] > 0) table.notes.push_back(codeZeroNote(zeros[i], codeFields[i].second));
}

ResidentFacts readResidentKeys(tables::Database& oldData) {
  ResidentFacts facts;
  if (!tableExists(oldData, "APPRES.DB")) return facts;
  OpenTable residents(oldData, "APPRES.DB");
  const tables::Field* key = residents.field("KeyNo");
  for (residents.first(); !residents.atEnd(); residents.next()) {
    ++facts.rows;
    // A blank key still counts as a row but adds no key, so that 0 is not taken for a resident's
    // key.
    if (isBlank(key))
      ++facts.blankKeys;
    else
      facts.keys.insert(key->asInteger());
  }
  return facts;
}

}  // namespace reconciliation

namespace {

void addWarnings(Reconciliation& result) {
  for (const TableReconciliation& table : result.tables) {
    if (table.balances()) continue;
    // Positive when records are missing: 120 expected and 118 written give "2 missing", 120 and
    // 123 give "3 too many".
    const std::int64_t difference = table.expected - table.written;
    result.warnings.push_back("WARNING " + table.table + ": " + std::to_string(table.written) +
                              " records where the version 2 rows give " + std::to_string(table.expected) + " (" +
                              std::to_string(std::llabs(difference)) + (difference > 0 ? " missing" : " too many") +
                              ", not explained by the rows passed over)");
  }
  for (const MoneyReconciliation& money : result.money) {
    if (money.balances()) continue;
    result.warnings.push_back("WARNING " + money.what + ": " + PenceToText(money.version2Pence) +
                              " in version 2, " + PenceToText(money.version4Pence) + " in " + money.against +
                              " (a difference of " + PenceToText(money.version2Pence - money.version4Pence) + ")");
  }
}

}  // namespace

std::string PenceToText(std::int64_t pence) {
  // Negated as unsigned, because the smallest 64-bit value has no positive counterpart. The sign
  // is printed apart, or amounts under a pound would lose it: -5 gives size 5, then 0 and 05, and
  // so "-0.05".
  const std::uint64_t size = pence < 0 ? 0 - static_cast<std::uint64_t>(pence) : static_cast<std::uint64_t>(pence);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", pence < 0 ? "-" : "", static_cast<unsigned long long>(size / 100),
                static_cast<unsigned long long>(size % 100));
  return text;
}

Reconciliation Reconcile(tables::Database& oldData, tables::Database& newData, const ReconciliationChoices& choices) {
  Reconciliation result;
  const reconciliation::ResidentFacts residents = reconciliation::readResidentKeys(oldData);
  reconciliation::reconcileItemsRoomsAndResidents(oldData, newData, choices, residents, result);
  reconciliation::reconcileLedger(oldData, newData, choices, residents, result);
  reconciliation::reconcileCopiedTables(oldData, newData, residents, result);
  addWarnings(result);
  return result;
}

}  // namespace dorven::app
