#pragma once
// Whether this program may create files in a folder, told the only way every
// host agrees on: by creating one. Permissions, access lists, a read-only
// mount and a Windows folder kept from standard users all answer alike.

#include <filesystem>

#include "platform/Storage.h"

namespace dorven::platform {

// Creates a file of a unique name (probeFileName) in folder and removes it
// again. Throws IoError naming the probe file and the host's words when it
// cannot be created ("creating a probe file failed: Permission denied") or
// removed; a probe that could not be removed may be left behind.
void probeWrite(Storage& storage, const std::filesystem::path& folder);

}  // namespace dorven::platform
