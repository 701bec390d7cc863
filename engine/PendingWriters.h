#pragma once
// The writers of this process that hold changes not yet in their files, so
// that opening a table (reader or writer) first flushes those of the same file.
// Private to the engine. Safe to call from several threads.

#include <filesystem>

namespace dorven::engine {

class TableWriter;

// Lists `writer` as holding unwritten changes to `file`, until removed.
void addPendingWriter(const std::filesystem::path& file, TableWriter& writer);
void removePendingWriter(const TableWriter& writer);

// Flushes every writer of this process holding unwritten changes to `file`
// (the same path, letter case aside). Throws what their flush throws.
void flushPendingWrites(const std::filesystem::path& file);

}  // namespace dorven::engine
