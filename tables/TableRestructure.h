#pragma once
// Changing the structure of a table in place, through the engine's crash-safe
// rewrite: the table on disk is the old one or the new one, whole.

#include "tables/Database.h"
#include "tables/sql/Statement.h"

namespace dorven::tables {

// Carries out an ALTER TABLE on a closed table of `database`: columns added
// (blank in every record) or dropped, in the order written. Throws
// FieldDefinitionError for a column added twice or dropped while absent,
// TableInUseError while the table is open, engine::NotFoundError for a
// missing table.
void alterTable(Database& database, const sql::AlterTableStatement& statement);

}  // namespace dorven::tables
