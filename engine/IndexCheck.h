#pragma once
// A checker of table files against the format. For tests: the header rules a
// writer must keep (counters, chain, markers, level bytes, auto-increment) and,
// for a keyed table, the .PX (one level-1 entry per data block in chain order
// with its first key and record count; upper levels over the blocks below,
// counts summed, root and depth right; stamps and key types as in the .DB).
// For reading any engine's files: whether the .PX's references lie inside
// their files. Reads through the Storage; changes nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::engine {

// Every rule the table `dbFile` (and its .PX when keyed) breaks, one text each;
// empty when the files follow the format. Throws what the reader throws when
// the table cannot be opened at all.
std::vector<std::string> checkTableFiles(platform::Storage& storage, const std::filesystem::path& dbFile);

// For a keyed table with a .PX, whether every block the index names lies
// inside its file: its own blocks inside the .PX, each reached once, and the
// data blocks of its lowest level inside `dbFile`. The other rules are left to
// checkTableFiles: a reader follows the data chain, and the writer rebuilds
// the .PX whole. Throws CorruptFileError naming the .PX at the first block
// outside, and what the reader throws when the table cannot be opened.
void checkIndexReferences(platform::Storage& storage, const std::filesystem::path& dbFile);

}  // namespace dorven::engine
