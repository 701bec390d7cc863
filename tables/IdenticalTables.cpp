/*
 * Copies a fixed list of tables under unchanged names, reporting progress and log entries to the
 * window. Five go across whole through BatchMove1; the other four are copied record by record,
 * with the key in ResKey replaced by the one the catalogue gives for it. Both ways reuse the
 * catalogue's Table2 and Table3, so the copies must run one after another, and the two tables stay
 * set to the last one copied.
 */
#include "tables/IdenticalTables.h"

#include <array>
#include <optional>
#include <vector>

namespace dorven::tables {

namespace {

enum class How { Whole, NewKeys, NewKeysBank };

struct CopiedTable {
  const char* name;
  // The progress shown before this table starts, so the values must rise down the list;
  // CopyIdenticalTables sets 100 after the last.
  int barBefore;
  How how;
};

constexpr std::array<CopiedTable, 9> kCopyList{{
    {"Appwait", 0, How::Whole},
    {"Appclose", 10, How::Whole},
    {"Appinve", 20, How::Whole},
    {"Applett", 30, How::Whole},
    {"Apppword", 50, How::Whole},
    {"Appnok", 60, How::NewKeys},
    {"Appfrom", 70, How::NewKeys},
    {"Appfwd", 80, How::NewKeys},
    {"Appbank", 90, How::NewKeysBank},
}};

// The order counts: appendRecord takes values by position, so these must follow the key in the
// order of the target's fields.
constexpr std::array<const char*, 4> kAddressFields{"Line1", "Line2", "Line3", "Line4"};
constexpr std::array<const char*, 4> kBankFields{"BankName", "Sort", "AccNo", "Branchname"};

}  // namespace

// Lists each table whether or not its old file exists.
std::vector<std::string> IdenticalTableFiles() {
  std::vector<std::string> files;
  for (const CopiedTable& table : kCopyList) files.push_back(std::string(table.name) + ".db");
  return files;
}

void CopyIdenticalTables(Catalogue& catalogue, CopyWindow& window) {
  for (const CopiedTable& table : kCopyList) {
    // Set before the copy checks for the old file, so the bar moves on past a missing table too.
    window.SetProgress(table.barBefore);
    if (table.how == How::Whole)
      CopyThisTable(catalogue, window, table.name);
    else
      CopyThisTableNewKeyNos(catalogue, window, table.name, table.how == How::NewKeysBank);
  }
  window.SetProgress(100);
}

void CopyThisTable(Catalogue& catalogue, CopyWindow& window, const std::string& TableName) {
  const std::string fileName = TableName + ".db";
  // Leaves before the first log entry, so a missing table is not logged and the shared tables stay
  // as they were.
  if (!window.OldTableExists(fileName)) return;
  window.DoLog(TableName, true);
  // Table2 may still be open from the copy before, so it is closed before it gets another name.
  catalogue.Table2.close();
  catalogue.Table2.setTableName(fileName);
  catalogue.Table2.open();
  catalogue.Table3.close();
  catalogue.Table3.setTableName(fileName);
  catalogue.BatchMove1.execute();
  window.DoLog(TableName, false);
}

void CopyThisTableNewKeyNos(Catalogue& catalogue, CopyWindow& window, const std::string& TableName, bool Bank) {
  const std::string fileName = TableName + ".db";
  if (!window.OldTableExists(fileName)) return;
  window.DoLog(TableName, true);
  Table& source = catalogue.Table2;
  Table& target = catalogue.Table3;
  source.close();
  source.setTableName(fileName);
  source.open();
  target.close();
  target.setTableName(fileName);
  target.open();
  const std::array<const char*, 4>& carried = Bank ? kBankFields : kAddressFields;
  for (source.first(); !source.eof(); source.next()) {
    const std::int32_t newKey =
        catalogue.GetNewKeyno(static_cast<std::int32_t>(source.fieldByName("ResKey").asInteger()));
    // A record for which the catalogue gives zero or a negative key is left out of the target, and
    // the loop goes on.
    if (newKey <= 0) continue;
    // The new key takes the first position, and the four carried values follow it.
    std::vector<std::optional<Variant>> values{Variant::integer(newKey)};
    for (const char* field : carried) values.emplace_back(source.fieldByName(field).value());
    target.appendRecord(values);
  }
  window.DoLog(TableName, false);
}

}  // namespace dorven::tables
