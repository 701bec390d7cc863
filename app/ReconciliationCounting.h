#pragma once
// Inside the reconciliation: walking a table of either version, reading blank
// values the way the steps do, and the counts of one family of tables.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/Reconciliation.h"
#include "tables/Table.h"

namespace dorven::app::reconciliation {

// A table of a database opened for reading, closed again when it goes.
class OpenTable {
 public:
  OpenTable(tables::Database& database, const std::string& fileName);
  ~OpenTable();
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  // The field, or nullptr when the table lacks it (read as blank).
  const tables::Field* field(std::string_view name);
  // Walks every record: for (t.first(); !t.atEnd(); t.next()).
  void first() { table_.first(); }
  bool atEnd() const { return table_.eof(); }
  void next() { table_.next(); }

 private:
  tables::Table table_;
};

// An empty line of the reconciliation for a version 4 table and its source.
inline TableReconciliation tableFrom(std::string table, std::string source) {
  TableReconciliation line;
  line.table = std::move(table);
  line.source = std::move(source);
  return line;
}

bool tableExists(tables::Database& database, const std::string& fileName);
// Records of a table; 0 when it does not exist.
std::int64_t recordsOf(tables::Database& database, const std::string& fileName);

bool isBlank(const tables::Field* field);
double moneyOf(const tables::Field* field);          // blank reads 0
std::int64_t integerOf(const tables::Field* field);  // blank reads 0
std::string textOf(const tables::Field* field);      // blank reads ""
std::int64_t pence(double amount);                    // RoundToPence, in whole pence

// What a lookup list is called in the report: 8 gives "title".
std::string listName(int itemType);

// An item code of 0: a text that found no item in its list. Blank is none.
bool isCodeZero(const tables::Field* code);
// The note for `count` records of list `itemType` with code 0.
std::string codeZeroNote(std::int64_t count, int itemType);

// Counts records of a version 4 table whose item code is 0, per list, into notes.
void noteCodesZero(tables::Database& newData, const std::string& fileName,
                   const std::vector<std::pair<std::string, int>>& codeFields, TableReconciliation& table);

// The version 2 residents as the steps after archiving see them.
struct ResidentFacts {
  std::unordered_set<std::int64_t> keys;  // KeyNo of every resident that has one
  std::int64_t rows = 0;
  std::int64_t blankKeys = 0;
};

// The keys of the residents table, for the tables that name a resident.
ResidentFacts readResidentKeys(tables::Database& oldData);

// Each family of tables adds its lines to result.
void reconcileItemsRoomsAndResidents(tables::Database& oldData, tables::Database& newData,
                                     const ReconciliationChoices& choices, const ResidentFacts& residents,
                                     Reconciliation& result);
void reconcileLedger(tables::Database& oldData, tables::Database& newData, const ReconciliationChoices& choices,
                     const ResidentFacts& residents, Reconciliation& result);
void reconcileCopiedTables(tables::Database& oldData, tables::Database& newData, const ResidentFacts& residents,
                           Reconciliation& result);

}  // namespace dorven::app::reconciliation
