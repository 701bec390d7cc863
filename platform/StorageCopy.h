#pragma once
// Copying one file through a Storage, so that a test's Storage can fail the
// copy as a full or failing disk would.

#include <filesystem>

#include "platform/Storage.h"

namespace dorven::platform {

// Copies the data of the plain file source to a new file target. Fails,
// changing nothing, when target exists; a target written in part is removed.
// Throws IoError naming the file that failed and why (a source that is not a
// plain file of its own, a read or write that failed, a full disk).
void copyFileThrough(Storage& storage, const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace dorven::platform
