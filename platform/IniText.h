#pragma once
// How the text of a settings (INI) file is spelt on the host. Texts are UTF-8
// inside the program. Windows programs write INI files in the system's ANSI
// code page (GetACP), so on Windows they are converted both ways; a POSIX
// host keeps the bytes as they are, whatever they are. Private to the
// platform layer.

#include <optional>
#include <string>
#include <string_view>

namespace dorven::platform {

// The program's UTF-8 text of bytes read from an INI file.
std::string iniTextToUtf8(std::string_view bytes);

// The bytes that spell text in an INI file; nothing when the host's code page
// has no letter for one of its characters (or text is not UTF-8 where that
// matters), so that no text is written changed.
std::optional<std::string> utf8ToIniText(std::string_view text);

}  // namespace dorven::platform
