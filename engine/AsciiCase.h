#pragma once
// Letter case of file and field names: only A to Z and a to z change, whatever
// the process's locale, so that names match the same way everywhere.

#include <string>

namespace dorven::engine {

inline std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

inline std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace dorven::engine
