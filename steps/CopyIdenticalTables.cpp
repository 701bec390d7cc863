// The nine tables whose layout did not change, carried over last.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/FolderChecks.h"
#include "app/IdenticalTables.h"
#include "app/Mainmenu.h"

namespace dorven::app {

namespace {

// Carries the tables of kIdenticalTables over in list order, either whole through BatchMove1 or
// row by row with the old resident key exchanged for the new one. Both ways share Table2 for
// reading and Table3 for writing, and pass over a table with no file in the old data folder. An
// exception is not caught here, so it ends the loop.
constexpr std::array<const char*, 4> kAddressFields{"Line1", "Line2", "Line3", "Line4"};
constexpr std::array<const char*, 4> kBankFields{"BankName", "Sort", "AccNo", "Branchname"};

}  // namespace

void TMain::CopyIdenticalTables() {
  for (const IdenticalTable& table : kIdenticalTables) {
    ProgressBar2.setPosition(table.barBefore);
    if (table.how == IdenticalCopy::Whole)
      CopyThisTable(table.name);
    else
      CopyThisTableNewKeyNos(table.name, table.how == IdenticalCopy::NewKeysBank);
  }
  ProgressBar2.setPosition(100);
}

void TMain::CopyThisTable(const std::string& TableName) {
  const std::string fileName = TableName + ".db";
  // Tested before the log is written, so an absent table leaves no lines at all.
  if (!FileExistsAt(env_.storage, env_.drives, RunSettings.OldDataDir + fileName)) return;
  DoLog(TableName, true);
  Table2.close();
  Table2.setTableName(fileName);
  Table2.open();
  Table3.close();
  Table3.setTableName(fileName);
  BatchMove1.execute();
  DoLog(TableName, false);
}

void TMain::CopyThisTableNewKeyNos(const std::string& TableName, bool Bank) {
  const std::string fileName = TableName + ".db";
  if (!FileExistsAt(env_.storage, env_.drives, RunSettings.OldDataDir + fileName)) return;
  DoLog(TableName, true);
  // Table2 may still be open from the previous copy, so it is closed before it takes another name.
  Table2.close();
  Table2.setTableName(fileName);
  Table2.open();
  Table3.close();
  Table3.setTableName(fileName);
  Table3.open();
  // Values are appended by position, so these names must follow the order of the destination's
  // columns after the key.
  const std::array<const char*, 4>& carried = Bank ? kBankFields : kAddressFields;
  for (Table2.first(); !Table2.eof(); Table2.next()) {
    const std::int32_t newKey = GetNewKeyno(static_cast<std::int32_t>(Table2.fieldByName("ResKey").asInteger()));
    // The lookup gives 0 for a resident without a new key, and the row is then dropped.
    if (newKey <= 0) continue;
    std::vector<std::optional<tables::Variant>> values{tables::Variant::integer(newKey)};
    for (const char* field : carried) values.emplace_back(Table2.fieldByName(field).value());
    Table3.appendRecord(values);
  }
  DoLog(TableName, false);
}

}  // namespace dorven::app
