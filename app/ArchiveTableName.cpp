/*
 * Picks the archive table that receives the residents, working on names and sizes alone and
 * reaching the tables only through the caller's tableSize. chooseArchiveTable starts at one name
 * and steps with nextArchiveTableName until a name is free or its table has room. That stepping
 * reads two fixed character positions, whereas isArchiveTableName and archiveTableNumber measure
 * from the prefix's length.
 */
#include "app/ArchiveTableName.h"

#include <cctype>
#include <limits>
#include <set>
#include <string_view>

#include "platform/AsciiCase.h"

namespace dorven::app {

ArchiveNamingError::ArchiveNamingError(const std::string& file, const std::string& what)
    : std::runtime_error(file + ": " + what), file_(file) {}

bool isArchiveTableName(const std::string& prefix, const std::string& name) {
  constexpr std::string_view kExtension = ".db";
  const std::string lower = platform::lowerAscii(name);
  if (!lower.starts_with(platform::lowerAscii(prefix)) || !lower.ends_with(kExtension)) return false;
  const std::size_t digitsFrom = prefix.size();
  // Guarantees two characters between prefix and extension: "ARCRES1.DB" has 10 characters where 6
  // + 2 + 3 = 11 are needed.
  if (lower.size() < digitsFrom + 2 + kExtension.size()) return false;
  const std::size_t digitsTo = lower.size() - kExtension.size();
  for (std::size_t i = digitsFrom; i < digitsTo; ++i)
    if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return false;
  return true;
}

std::optional<int> archiveTableNumber(const std::string& prefix, const std::string& name) {
  if (!isArchiveTableName(prefix, name)) return std::nullopt;
  const std::size_t digitsTo = name.size() - std::string_view(".DB").size();
  int number = 0;
  for (std::size_t i = prefix.size(); i < digitsTo; ++i) {
    // Tested before multiplying, because signed overflow is undefined. With a 32-bit int the bound
    // is 214748363, and 214748363 * 10 + 9 still fits.
    if (number > (std::numeric_limits<int>::max() - 9) / 10) return std::numeric_limits<int>::max();
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string nextArchiveTableName(const std::string& prefix, const std::string& name) {
  // The length test comes first so that a short name is refused without being indexed past its
  // end.
  const bool numbered = name.size() >= 8 && std::isdigit(static_cast<unsigned char>(name[6])) &&
                        std::isdigit(static_cast<unsigned char>(name[7]));
  if (!numbered) throw ArchiveNamingError(name, "the 7th and 8th characters of the name are not a number");
  const int next = (name[6] - '0') * 10 + (name[7] - '0') + 1;
  return prefix + (next < 10 ? "0" : "") + std::to_string(next) + ".DB";
}

ArchiveChoice chooseArchiveTable(const std::string& prefix, const std::optional<std::string>& lastFound,
                                 const std::function<std::optional<std::uint64_t>(const std::string&)>& tableSize) {
  std::string name = lastFound.value_or(prefix + "01.DB");
  std::set<std::string> passed;
  for (;;) {
    const std::optional<std::uint64_t> size = tableSize(name);
    if (!size) return {name, false};
    if (*size < kFullArchiveBytes) return {name, true};
    // Numbering past ARCRES99 reads "10" again and would go round for ever.
    if (!passed.insert(platform::lowerAscii(name)).second)
      throw ArchiveNamingError(name, "every archive table the numbering reaches is full");
    name = nextArchiveTableName(prefix, name);
  }
}

}  // namespace dorven::app
