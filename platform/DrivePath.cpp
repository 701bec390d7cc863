#include "platform/DrivePath.h"

#include "platform/AsciiCase.h"
#include "platform/FileError.h"

namespace dorven::platform {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

DrivePath DrivePath::parse(std::string_view text) {
  if (text.size() < 2 || !isAsciiLetter(text[0]) || text[1] != ':' ||
      (text.size() > 2 && !isSeparator(text[2]))) {
    throw FileError(std::string(text), "not a drive path (expected a drive letter, a colon and a backslash)");
  }
  DrivePath path;
  path.drive = upperAscii(text[0]);
  std::size_t pos = 2;
  while (pos < text.size()) {
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    const std::string_view segment = text.substr(pos, end - pos);
    if (segment == "..") {
      if (!path.components.empty()) path.components.pop_back();
    } else if (!segment.empty() && segment != ".") {
      path.components.emplace_back(segment);
    }
    pos = end;
  }
  return path;
}

std::string DrivePath::text() const {
  std::string result{drive, ':'};
  if (components.empty()) return result + '\\';
  for (const std::string& component : components) result += '\\' + component;
  return result;
}

}  // namespace dorven::platform
