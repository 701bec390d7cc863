#pragma once
// Dorvenhall must be closed while its data is converted. Where the platform
// can tell, the run checks it: the database engine keeps lock files in the
// data folder and locks them while a program has the tables open.

#include <string>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::app {

// Throws RunRefusal, asking the user to close Dorvenhall, when another
// program holds a lock on one of the engine's lock files in `folder`. Lock
// files that nobody holds, or none at all, refuse nothing. Asked of storage.
void RefuseWhileDorvenhallUsesTheData(platform::Storage& storage, const platform::DriveMap& drives,
                                      const std::string& folder);

}  // namespace dorven::app
