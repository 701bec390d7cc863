#pragma once
// The files of a table family, and copying them under a new name.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::engine {

// The names, as on disk, of the files of table `base` in `folder` (NAME.DB,
// NAME.MB, NAME.PX, NAME.Xnn, NAME.VAL, NAME.TV, ...), the base compared
// without regard to case; the scratch, backup and journal files of a rewrite
// are not among them. Sorted. Throws platform::IoError.
std::vector<std::string> familyFiles(platform::Storage& storage, const std::filesystem::path& folder,
                                     const std::string& base);

// True for a family file's name whose extension is `extension` (e.g. ".mb"),
// compared without regard to case.
bool hasExtension(const std::string& name, const std::string& extension);

// Throws platform::IoError naming the first of `names` (files of `folder`)
// that the storage marks read-only: no write permission for its owner, which
// the file functions refuse to change even for root; like any refusal of the
// host, it is the storage's failure, not the table's. A file that is missing
// or cannot be examined has nothing to check.
void requireFamilyWritable(platform::Storage& storage, const std::filesystem::path& folder,
                           const std::vector<std::string>& names);

// Copies every file of the table `sourceDb` to the table `targetDb` (same
// extensions, with the target's base name), and writes the target's name into
// the files that carry their table's name (.DB, .PX, .Xnn, .Ynn, .VAL). Fails
// with NotWritableError, copying nothing, when any file of the target exists;
// a failure half way removes what was copied. Throws NotFoundError when the
// source has no .DB, platform::IoError.
void copyFamily(platform::Storage& storage, const std::filesystem::path& sourceDb, const std::filesystem::path& targetDb);

}  // namespace dorven::engine
