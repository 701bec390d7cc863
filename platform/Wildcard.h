#pragma once
// File-name patterns of the Windows file search: "*" stands for any run of
// characters, "?" for exactly one, letters match without regard to case, and
// a pattern ending in ".*" also matches the name without that ending, so
// "*.*" matches every name, those without a dot too.

#include <string_view>

namespace dorven::platform {

bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace dorven::platform
