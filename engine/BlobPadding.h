#pragma once
// Other Paradox writers end a .MB with its last block cut short after the
// last byte it uses. Before anything is appended to such a file its last
// block is padded with zeros to its whole size, so that what we write is
// always whole blocks and a later block never starts inside an earlier one.
//
// The padding changes a table that may be the user's only copy, so it is a
// crash-safe rewrite of the .MB (FamilyRewrite): the padded file is written
// beside the old one, synced, and swapped in; the old file is never written
// in place, and after a crash, and recoverFamily, the .MB is the old one or
// the padded one, whole.

#include <cstdint>
#include <filesystem>

#include "platform/Storage.h"

namespace dorven::engine {

// The size `mbFile` has once its last block is whole: `size` (the file's
// size) when it is a multiple of 4096, else the end of the last block its
// block headers declare (walked from the header block, so only a file that
// needs padding pays for the walk), at least the next multiple of 4096.
std::uint64_t wholeBlobFileSize(const platform::ReadableFile& mbFile, std::uint64_t size);

// Pads the last block of the .MB `mbFile` (a file of the table `mbFile`'s
// base name in its folder) to its whole size (wholeBlobFileSize) through a
// FamilyRewrite; does nothing when the file already has it. Returns whether it
// padded. Throws platform::IoError (the old file then stands as it was).
bool padLastBlobBlock(platform::Storage& storage, const std::filesystem::path& mbFile);

}  // namespace dorven::engine
