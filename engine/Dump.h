#pragma once
// The reference dump of a table: header, fields and every record in table order,
// in the text format the sample tables' expected dumps use. Values that cannot be
// read print as !ERR(reason) and are counted; a damaged block chain ends the
// dump with the CorruptFileError.

#include <cstdint>
#include <ostream>

#include "engine/TableReader.h"

namespace dorven::engine {

struct DumpSummary {
  std::uint32_t records = 0;
  std::uint32_t unreadableRecords = 0;
  std::uint32_t unreadableValues = 0;
};

DumpSummary dumpTable(const TableReader& table, std::ostream& out);

}  // namespace dorven::engine
