#pragma once
// The commands of dorvenconv-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 1 failure, 2 wrong usage.

#include <ostream>
#include <span>
#include <string>

namespace dorven::ui {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// dump TABLE.db: the table's reference dump on `out`; failures on `err`.
int runDump(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace dorven::ui
