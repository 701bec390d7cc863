#pragma once
// Whether a file is locked by another program: the record locks a database
// program sets on its own lock files while it has the data open. A file
// server shows the locks of its Windows clients the same way, as POSIX
// record locks; a flock lock is a different kind and is not seen.

#include <string_view>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::platform {

// True when another process (or another open of this one taken as an
// open-file-description lock) holds a read or write lock on any byte of the
// file at drive path `path`, asked of storage (Storage::recordLockedByAnother):
// the file is left unchanged, and a file that does not exist holds no lock.
// Throws FileError naming the path when it cannot be opened or examined, or
// is not a plain file.
bool recordLockedByAnother(Storage& storage, const DriveMap& drives, std::string_view path);

}  // namespace dorven::platform
