#pragma once
// Table names are file names matched without regard to case, with or without
// the ".db" extension: "PEOPLE.DB", "People.db" and "people" are one table.

#include <string>
#include <string_view>

namespace dorven::tables::sql {

// The form under which two names of the same table compare equal.
std::string tableNameKey(std::string_view name);

}  // namespace dorven::tables::sql
