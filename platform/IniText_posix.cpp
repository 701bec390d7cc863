#include "platform/IniText.h"

namespace dorven::platform {

// A POSIX host has no code page of its own for INI files: the bytes of one
// written on Windows stay as they are, both ways.
std::string iniTextToUtf8(std::string_view bytes) { return std::string(bytes); }

std::optional<std::string> utf8ToIniText(std::string_view text) { return std::string(text); }

}  // namespace dorven::platform
