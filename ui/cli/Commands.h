#pragma once
// The commands of dorvenconv-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 1 failure, 2 wrong usage;
// convert also 3 (ConvertCommand.h) and 4.

#include <ostream>
#include <span>
#include <string>

#include "platform/Storage.h"

namespace dorven::ui {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// convert: the run finished, but its check found differences, could not be
// completed, or the archiving asked for was undone; no conversion mark.
inline constexpr int kExitDifferences = 4;

// dump TABLE.db: the table's reference dump on `out`, read through storage;
// failures on `err`.
int runDump(platform::Storage& storage, std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace dorven::ui
