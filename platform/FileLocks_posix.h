#pragma once
// The host's file locks, for the POSIX Storage: the run's exclusive lock of a
// whole file, and the look for another program's record locks. Private to the
// POSIX platform files.

#include <filesystem>
#include <memory>

#include "platform/Storage.h"

namespace dorven::platform {

// As Storage::lockFile.
std::unique_ptr<FileLock> lockHostFile(const std::filesystem::path& file);

// As Storage::recordLockedByAnother.
bool hostRecordLockedByAnother(const std::filesystem::path& file);

}  // namespace dorven::platform
