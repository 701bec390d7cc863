#include "tables/TableRestructure.h"

#include "tables/DatabaseError.h"

namespace dorven::tables {

void alterTable(Database&, const sql::AlterTableStatement&) { throw DatabaseError("ALTER TABLE is not available yet"); }

}  // namespace dorven::tables
