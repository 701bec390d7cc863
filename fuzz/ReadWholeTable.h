#pragma once
// What every table fuzz target does with the files it was given: open the
// table, read every record and every value, and dump it. The engine's own
// errors (and the storage's) are the expected answer to damaged bytes and are
// swallowed; anything else escapes and stops the fuzzer.

#include <filesystem>

#include "platform/Storage.h"

namespace dorven::fuzz {

void readWholeTable(platform::Storage& storage, const std::filesystem::path& dbFile);

}  // namespace dorven::fuzz
