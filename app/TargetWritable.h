#pragma once
// A target the user may not write to (on Windows, "C:\PROGRAM FILES\..." for
// a standard user, whose program gets no file virtualization) is refused
// before anything changes, rather than failing once the run has begun.

#include <string>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::app {

// Throws RunRefusal, saying to run as administrator or to choose another
// folder, when no file can be created in folder (a drive path), or, while it
// does not exist, in the nearest folder above it that does. Told by a probe
// file created and removed there through storage (platform::probeWrite).
void RefuseTargetNotWritable(platform::Storage& storage, const platform::DriveMap& drives, const std::string& folder);

}  // namespace dorven::app
