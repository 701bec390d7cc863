// The tables carried over unchanged: whole, or record by record under the
// resident's new key.

#include "app/ReconciliationCounting.h"
#include "platform/AsciiCase.h"

namespace dorven::app::reconciliation {

namespace {

// Checks the tables whose records the conversion copies without splitting or merging them. For a
// table that names a resident, reconcileCopiedTables walks the old rows and expects only those
// whose ResKey is filled and found among the given resident keys; for the others it expects the
// old record count as it stands. Each table adds one line to result, with the written count taken
// from the new database.
constexpr const char* kWholeTables[] = {"Appwait", "Appclose", "Appinve", "Applett", "Apppword"};
constexpr const char* kResidentTables[] = {"Appnok", "Appfrom", "Appfwd", "Appbank"};

// The step passes over a table missing from the version 2 folder without a
// log line: the report names it instead.
void noteSkipped(const std::string& fileName, TableReconciliation& table, Reconciliation& result) {
  table.notes.push_back("no " + platform::upperAscii(fileName) +
                        " in the version 2 folder: skipped without a log line, the empty table stays");
  result.skipped.push_back(platform::upperAscii(fileName));
}

}  // namespace

void reconcileCopiedTables(tables::Database& oldData, tables::Database& newData, const ResidentFacts& residents,
                           Reconciliation& result) {
  for (const char* name : kResidentTables) {
    const std::string fileName = std::string(name) + ".db";
    TableReconciliation table = tableFrom(platform::upperAscii(name), platform::upperAscii(fileName));
    // Two separate counts, so that the report can give each reason its own line.
    std::int64_t blankKeys = 0;
    std::int64_t noNewKey = 0;
    if (tableExists(oldData, fileName)) {
      OpenTable old(oldData, fileName);
      const tables::Field* key = old.field("ResKey");
      for (old.first(); !old.atEnd(); old.next()) {
        ++table.read;
        // The blank test comes first because key is nullptr when the table lacks ResKey; each row
        // then counts as blank.
        if (isBlank(key))
          ++blankKeys;
        else if (!residents.keys.contains(key->asInteger()))
          ++noNewKey;
      }
    } else {
      noteSkipped(fileName, table, result);
    }
    if (blankKeys > 0) table.passedOver.push_back({"blank key (ResKey)", blankKeys});
    if (noNewKey > 0)
      table.passedOver.push_back({"no new resident key (an archived or unknown resident)", noNewKey});
    // With 10 rows read, 1 blank key and 2 unknown residents, 7 records are expected. A missing
    // table leaves 0 in all of these.
    table.expected = table.read - blankKeys - noNewKey;
    table.written = recordsOf(newData, fileName);
    result.tables.push_back(std::move(table));
  }
  for (const char* name : kWholeTables) {
    const std::string fileName = std::string(name) + ".db";
    TableReconciliation table = tableFrom(platform::upperAscii(name), platform::upperAscii(fileName));
    if (tableExists(oldData, fileName))
      table.read = recordsOf(oldData, fileName);
    else
      noteSkipped(fileName, table, result);
    table.expected = table.read;
    table.written = recordsOf(newData, fileName);
    result.tables.push_back(std::move(table));
  }
}

}  // namespace dorven::app::reconciliation
