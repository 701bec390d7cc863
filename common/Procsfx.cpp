#include "common/Procsfx.h"

#include "platform/AsciiCase.h"
#include "platform/ProgramPath.h"

namespace dorven {

namespace {

constexpr std::size_t kLongestNormalForm = 51;

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

// The rule is followed step by step, odd cases included, because stored items
// and looked-up texts must meet exactly: a leading blank is trimmed only after
// the first character was raised, so the first word then stays lower case; one
// trailing full stop goes per position visited, so at most n - 2 of them; and
// a full stop after a blank goes too, leaving that blank at the end.
std::string CapitaliseWords(std::string_view text) {
  std::string result;
  if (text.size() <= 3) {
    for (char c : text) result += platform::upperAscii(c);
    return result;
  }
  result += platform::upperAscii(text[0]);
  for (char c : text.substr(1, kLongestNormalForm - 1)) result += platform::lowerAscii(c);

  std::size_t first = 0;
  while (first < result.size() && isBlankOrControl(result[first])) ++first;
  std::size_t last = result.size();
  while (last > first && isBlankOrControl(result[last - 1])) --last;
  result = result.substr(first, last - first);

  // Positions count from 1 as in the rule: position i is result[i - 1].
  const std::size_t n = result.size();
  for (std::size_t i = 2; i + 1 <= n; ++i) {
    if (i + 1 <= result.size() && result[i - 1] == ' ') result[i] = platform::upperAscii(result[i]);
    if (!result.empty() && result.back() == '.') result.pop_back();
  }
  return result;
}

std::string ExeFolder(const HostToDrivePath& toDrivePath) {
  return ExeFolderOf(toDrivePath(platform::programPath()));
}

std::string ExeFolderOf(std::string_view programPath) {
  std::string_view folder = programPath;
  while (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder.remove_suffix(1);
  return std::string(folder);
}

std::string NetFileFolder(const NetFileSource& session) {
  std::string folder = session.netFileDir();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

DateTime FirstDayOfNextMonth(DateTime date) {
  const YearMonthDay parts = DecodeDate(date);
  return parts.month == 12 ? EncodeDate(parts.year + 1, 1, 1)
                           : EncodeDate(parts.year, parts.month + 1, 1);
}

DateTime LastDayOfMonth(DateTime date) { return FirstDayOfNextMonth(date) - 1; }

}  // namespace dorven
