/*
 * Reads the table value by value through the cursor, then lets the dump go over the same reader
 * and drops its text.
 */
#include "fuzz/ReadWholeTable.h"

#include <sstream>

#include "engine/Dump.h"
#include "engine/Errors.h"
#include "engine/TableReader.h"

namespace dorven::fuzz {

void readWholeTable(platform::Storage& storage, const std::filesystem::path& dbFile) {
  try {
    engine::TableReader table(storage, dbFile);
    auto cursor = table.records();
    const int fields = static_cast<int>(table.header().fields.size());
    // A damaged value must not stop the others of its record being read.
    while (cursor.next())
      for (int field = 0; field < fields; ++field) try {
          // Only CorruptFileError is dropped per value; another engine error leaves both loops and
          // skips the dump.
          table.value(cursor.record(), field);
        } catch (const engine::CorruptFileError&) {
        }
    std::ostringstream out;
    engine::dumpTable(table, out);
  } catch (const engine::EngineError&) {
  } catch (const platform::IoError&) {
  }
}

}  // namespace dorven::fuzz
