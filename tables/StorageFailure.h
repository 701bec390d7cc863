#pragma once
// Telling a failure of the storage from a fault of the data. Some
// operations pass over some faults of the data without a word (a column already there,
// a value that does not convert), but a storage that fails (no space, a disk
// error, no permission, a table held by another open) would only fail again
// on every later row: such a failure ends the run at once.

#include <exception>

namespace dorven::tables {

// True when `error` is platform::IoError or TableInUseError, or nests one
// (std::throw_with_nested) at any depth.
bool isStorageFailure(const std::exception& error);

}  // namespace dorven::tables
