#pragma once
// The nine tables whose layout is the same in both data versions, carried
// from the old data folder to the new one last in a run: five copied whole by
// BatchMove1 (Table2 to Table3, fields by position), four copied record by
// record under the resident's new key (GetNewKeyno), dropping the records of
// residents who have none. A table missing from the old folder is passed over
// without a log line. Engine failures are not caught: they end the copy, and
// the tables after the failing one are not copied.

#include <string>
#include <string_view>
#include <vector>

#include "tables/Catalogue.h"

namespace dorven::tables {

// What the copy needs of the window it runs for.
class CopyWindow {
 public:
  virtual ~CopyWindow() = default;
  // Whether the old data folder holds the file, e.g. "Appwait.db".
  virtual bool OldTableExists(const std::string& fileName) = 0;
  // A "Started" or "Finished" line of the run's log.
  virtual void DoLog(std::string_view text, bool Started) = 0;
  // The position of the current-process bar.
  virtual void SetProgress(int position) = 0;
};

// The file names of the copy list ("Appwait.db", ...), in its order.
std::vector<std::string> IdenticalTableFiles();

// The copy list in its order, the bar set before each table, then to 100.
void CopyIdenticalTables(Catalogue& catalogue, CopyWindow& window);

// Appends or replaces (by key) every record of the old table TableName
// (without extension) in the new table of that name.
void CopyThisTable(Catalogue& catalogue, CopyWindow& window, const std::string& TableName);

// Appends each record of the old table whose "ResKey" has a new key, as the
// new key followed by "Line1" to "Line4", or with Bank by "BankName", "Sort",
// "AccNo" and "Branchname", into the first five fields of the new table.
void CopyThisTableNewKeyNos(Catalogue& catalogue, CopyWindow& window, const std::string& TableName, bool Bank);

}  // namespace dorven::tables
