#pragma once
// The check of a whole table against what its header promises, made before a
// run trusts a table of the user's: the chain of data blocks from the first
// block reaches each block at most once and only blocks inside the file, and
// holds exactly the header's used blocks and record count; every value a
// record keeps in the .MB lies whole inside the .MB; every block the .PX names
// lies inside its file. Reads through the Storage; changes nothing.

#include <filesystem>

#include "platform/Storage.h"

namespace dorven::engine {

// Throws CorruptFileError naming the file (.DB, .MB or .PX) and what is wrong
// at the first fault; NotFoundError, PasswordProtectedError and
// platform::IoError as opening the table does.
void checkTableStructure(platform::Storage& storage, const std::filesystem::path& dbFile);

}  // namespace dorven::engine
