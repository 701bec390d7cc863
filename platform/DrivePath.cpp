/*
 * Takes a drive or network path apart into names and writes it back in one normal form. The parser
 * first reads the root, either a letter and a colon or a server and a share, then walks the
 * remaining segments with a position that nextSegment moves forward. A text without such a root
 * leaves through refuse, so a DrivePath that comes back has a drive letter or both a server and a
 * share.
 */
#include "platform/DrivePath.h"

#include "platform/AsciiCase.h"
#include "platform/FileError.h"

namespace dorven::platform {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The segment of text that starts at pos (after any separators), moving pos
// past it.
std::string_view nextSegment(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isSeparator(text[pos])) ++pos;
  std::size_t end = pos;
  while (end < text.size() && !isSeparator(text[end])) ++end;
  const std::string_view segment = text.substr(pos, end - pos);
  pos = end;
  return segment;
}

[[noreturn]] void refuse(std::string_view text) {
  throw FileError(std::string(text),
                  "not a drive path (expected a drive letter, a colon and a backslash, or \\\\server\\share)");
}

}  // namespace

DrivePath DrivePath::parse(std::string_view text) {
  DrivePath path;
  std::size_t pos = 0;
  if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    pos = 2;
    // nextSegment skips leading separators, so without this test "\\\server\share" would pass as a
    // network path.
    if (pos < text.size() && isSeparator(text[pos])) refuse(text);
    const std::string_view server = nextSegment(text, pos);
    const std::string_view share = nextSegment(text, pos);
    if (server.empty() || share.empty() || server == "?" || server == "." || share == "." || share == "..")
      refuse(text);
    path.server = server;
    path.share = share;
  } else {
    // "C:foo" is refused because Windows reads it relative to the current folder of drive C, not
    // from its root.
    if (text.size() < 2 || !isAsciiLetter(text[0]) || text[1] != ':' || (text.size() > 2 && !isSeparator(text[2])))
      refuse(text);
    path.drive = upperAscii(text[0]);
    pos = 2;
  }
  while (pos < text.size()) {
    const std::string_view segment = nextSegment(text, pos);
    if (segment == "..") {
      if (!path.components.empty()) path.components.pop_back();
    } else if (!segment.empty() && segment != ".") {
      path.components.emplace_back(segment);
    }
  }
  return path;
}

std::string DrivePath::text() const {
  std::string result = isNetwork() ? "\\\\" + server + "\\" + share : std::string{drive, ':'};
  // A drive's root keeps its backslash, since a bare "C:" means the drive's current folder on
  // Windows.
  if (components.empty()) return isNetwork() ? result : result + '\\';
  for (const std::string& component : components) result += '\\' + component;
  return result;
}

}  // namespace dorven::platform
