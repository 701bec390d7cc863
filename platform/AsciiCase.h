#pragma once
// Letter case of names, keywords and extensions: only A to Z and a to z
// change, every other byte (those above 0x7F among them) stays as it is,
// whatever the process's locale, so that names match the same way everywhere.

#include <algorithm>
#include <string>
#include <string_view>

namespace dorven::platform {

constexpr bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
constexpr char lowerAscii(char c) { return isUpperAscii(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = lowerAscii(c);
  return lowered;
}

inline std::string upperAscii(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = upperAscii(c);
  return raised;
}

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace dorven::platform
