#pragma once
// Texts are UTF-8 inside the program. A std::filesystem::path built from a
// plain std::string takes its bytes in the host's narrow encoding, which on
// Windows is not UTF-8; this builds it from UTF-8 on every host.

#include <filesystem>
#include <string>
#include <string_view>

namespace dorven::platform {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace dorven::platform
