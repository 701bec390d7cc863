#pragma once
// Dorvenhall must be closed while its data is converted. Where the platform
// can tell, the run checks it: the database engine keeps lock files in the
// data folder and locks them while a program has the tables open.

#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::app {

// Throws RunRefusal, asking the user to close Dorvenhall, when another
// program holds a lock on one of the engine's lock files in `folder`. Lock
// files that nobody holds, or none at all, refuse nothing. Asked of storage.
void RefuseWhileDorvenhallUsesTheData(platform::Storage& storage, const platform::DriveMap& drives,
                                      const std::string& folder);

// Throws RunRefusal, naming the file and asking the user to close the
// program that has it open, when another program holds a file of `folder`
// open so that nobody else may have it alone (Storage::heldOpenByAnother):
// each file of `tables` (names, wildcards allowed) with its companions (the
// same name with any extension), and the engine's lock files. Files that are
// not there hold nothing. Asked of storage; on POSIX nothing is held so.
void RefuseWhileAnotherProgramHoldsTheTables(platform::Storage& storage, const platform::DriveMap& drives,
                                             const std::string& folder, const std::vector<std::string>& tables);

}  // namespace dorven::app
