#pragma once
// Which archive table receives the residents of one archiving, and how: the
// numbering of ARCRESnn.DB tables and the rule that a table of 500000 bytes or
// more is full. An existing table is never replaced: a name that holds a table
// under the limit is appended to, a full one passes on to the next number.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace dorven::app {

// The archive tables cannot be numbered on from `file`: its 7th and 8th
// characters are not a number, or the numbering came round to a full table
// already passed.
class ArchiveNamingError : public std::runtime_error {
 public:
  ArchiveNamingError(const std::string& file, const std::string& what);
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

inline constexpr std::uint64_t kFullArchiveBytes = 500000;

// True when `name` is an archive table of `prefix`: the prefix, two or more
// digits, ".DB", letter case ignored ("ARCRES07.DB", "arcres100.db"). A copy
// or a near name ("ARCRES01bak.DB", "ARCRES1.DB", "ARCRES01.DB.bak") is not
// one: it is never read, written or counted as an archive table.
bool isArchiveTableName(const std::string& prefix, const std::string& name);

// The number of the archive table `name` ("ARCRES07.DB" gives 7, a number
// too long for an int the largest int), or nothing for any other name.
std::optional<int> archiveTableNumber(const std::string& prefix, const std::string& name);

// The name after `name` (prefix plus a number in its 7th and 8th characters,
// ".DB"): the prefix, that number plus one with at least two digits, ".DB".
// ARCRES09.DB gives ARCRES10.DB, ARCRES99.DB gives ARCRES100.DB and
// ARCRES100.DB gives ARCRES11.DB. Throws ArchiveNamingError when those two
// characters are not digits.
std::string nextArchiveTableName(const std::string& prefix, const std::string& name);

struct ArchiveChoice {
  std::string tableName;
  bool append;  // false: a new table is created
};

// Starts from `lastFound` (the last archive table the folder search found),
// or prefix + "01.DB" when it found none, and numbers on past full tables.
// tableSize gives the size in bytes of the file of a table that exists, or
// nullopt for a name that holds no table. Throws ArchiveNamingError.
ArchiveChoice chooseArchiveTable(const std::string& prefix, const std::optional<std::string>& lastFound,
                                 const std::function<std::optional<std::uint64_t>(const std::string&)>& tableSize);

}  // namespace dorven::app
