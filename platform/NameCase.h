#pragma once
// File names compared as the Windows file system compares them: ASCII letters
// without regard to case, every other byte (those above 0x7F among them) exactly.

#include <string_view>

namespace dorven::platform {

bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b in a Windows
// listing: letters compared as upper case, so "_" sorts after the letters.
int compareNamesIgnoringCase(std::string_view a, std::string_view b);

}  // namespace dorven::platform
