#pragma once
// Keeping secondary indexes (.Xnn/.Ynn, .XGn/.YGn) in step with their table.
// Their records carry data block numbers, so any move of a record makes them
// stale, and the application refuses a table with a stale index. A
// single-field index (.Xnn with its .Ynn) of a keyed table is rebuilt when its
// fields are numeric, date, time, logical, or text under the plain byte-order
// sort ("ascii"), also when a field's type changed (a short widened to a
// long: the index takes the new type); every other index is removed, with a
// warning naming its files, rather than left out of date.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/FamilyChange.h"
#include "engine/FamilyRewrite.h"
#include "platform/Storage.h"

namespace dorven::engine {

// During a rewrite: stages the rebuilt indexes of the family in `rewrite`, or
// marks them removed. Returns the warnings.
std::vector<std::string> rewriteSecondaryIndexes(platform::Storage& storage, const FamilyChange& change,
                                                 FamilyRewrite& rewrite);

// After a TableWriter changed records of `dbFile` (and was closed): rebuilds or
// removes its secondary indexes, crash-safe like a rewrite (run recoverFamily
// before opening the table after a crash). Returns the warnings; none and no
// change when the table has no secondary index. Throws what the reader throws,
// platform::IoError (also when a file of the table is read-only).
std::vector<std::string> rebuildSecondaryIndexes(platform::Storage& storage, const std::filesystem::path& dbFile);

// Creates the single-field, case-sensitive index of the keyed table `dbFile`
// over `fieldName` (.Xnn and .Ynn, nn the field's number in two digits) and
// fills it; an index of that name is replaced. Other indexes of the table are
// rebuilt or removed as rebuildSecondaryIndexes does; returns its warnings.
// Throws ValueError for an unknown field or a field beyond the 99th,
// NotWritableError for an unkeyed table or a field whose order is not known
// (blobs, bytes, BCD, alpha under a sort order other than "ascii"), what
// rebuildSecondaryIndexes throws.
std::vector<std::string> createSecondaryIndex(platform::Storage& storage, const std::filesystem::path& dbFile,
                                              const std::string& fieldName);

// True for the name of a secondary index file (.Xnn, .Ynn, .XGn, .YGn, any case).
bool isSecondaryIndexFile(const std::string& name);

}  // namespace dorven::engine
