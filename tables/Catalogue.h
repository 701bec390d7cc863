#pragma once
// The window's data-access components: both databases and the dataset
// components the steps use, each configured with its database, table name or
// query text and field definitions, none open at creation. The main window
// holds these as its own members.

#include "tables/Database.h"

namespace dorven::tables {

struct Catalogue {
  Database Database1{"DORVENDB"};  // version 2 data
  Database Database2{"LEDVIADB"};  // version 4 data
};

}  // namespace dorven::tables
