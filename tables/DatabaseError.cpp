/*
 * Builds the messages of two errors from their arguments; an empty folder is reported as a
 * database without a path, not as a missing folder.
 */
#include "tables/DatabaseError.h"

namespace dorven::tables {

TableInUseError::TableInUseError(const std::filesystem::path& table)
    : DatabaseError("Table is busy: " + table.string() + " is open elsewhere in the program") {}

FolderNotFoundError::FolderNotFoundError(const std::string& database, const std::string& folder)
    : DatabaseError(folder.empty() ? "Database " + database + " has no path"
                                   : "Folder of database " + database + " not found: " + folder) {}

}  // namespace dorven::tables
