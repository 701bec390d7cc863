/*
 * Matches a file name against a pattern in one left-to-right scan that remembers only the last
 * star to fall back on. The public call scans with the whole pattern first and, when that fails
 * and the pattern ends in ".*", scans again without those two characters.
 */
#include "platform/Wildcard.h"

#include "platform/AsciiCase.h"

namespace dorven::platform {

namespace {

// Linear-time matching: on a mismatch, the last "*" takes one more character.
bool matchesPlain(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  if (matchesPlain(pattern, name)) return true;
  // With "*.*" and "noext" the first scan finds no dot; the second uses "*" and matches.
  return pattern.ends_with(".*") && matchesPlain(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace dorven::platform
