// The numbering of the archive tables and the rule that a full one is never
// appended to.

#include "app/ArchiveTableName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace dorven::app {
namespace {

// Each case feeds chooseArchiveTable a map standing in for the folder, so sizes right at the limit
// can be tried without any real table files.
TEST(ArchiveTableNameTest, NumbersOnPastFullTablesAndNeverReplacesOne) {
  struct Case {
    const char* why;
    std::optional<std::string> lastFound;
    std::map<std::string, std::uint64_t> tables;  // the tables that exist, with their sizes
    std::string table;
    bool append;
  };
  // In "a hundred reads ten" the 7th and 8th characters of ARCRES100.DB are "10", hence
  // ARCRES11.DB. The case with no search match shows that the default first name is measured like
  // any other, and ARCRESXY.DB passes because a table under the limit is returned before its
  // number is ever read.
  const Case cases[] = {
      {"none found", std::nullopt, {}, "ARCRES01.DB", false},
      {"just under the limit", "ARCRES01.DB", {{"ARCRES01.DB", 499999}}, "ARCRES01.DB", true},
      {"at the limit", "ARCRES01.DB", {{"ARCRES01.DB", 500000}}, "ARCRES02.DB", false},
      {"nine to ten", "ARCRES09.DB", {{"ARCRES09.DB", 600000}}, "ARCRES10.DB", false},
      {"ninety-nine to a hundred", "ARCRES99.DB", {{"ARCRES99.DB", 500000}}, "ARCRES100.DB", false},
      {"a hundred reads ten", "ARCRES100.DB", {{"ARCRES100.DB", 500000}}, "ARCRES11.DB", false},
      {"the next exists", "ARCRES01.DB", {{"ARCRES01.DB", 500000}, {"ARCRES02.DB", 4096}}, "ARCRES02.DB", true},
      {"the next is full too", "ARCRES01.DB", {{"ARCRES01.DB", 500000}, {"ARCRES02.DB", 500000}}, "ARCRES03.DB",
       false},
      {"no search match, but the first exists", std::nullopt, {{"ARCRES01.DB", 700000}}, "ARCRES02.DB", false},
      {"unnumbered but not full", "ARCRESXY.DB", {{"ARCRESXY.DB", 2048}}, "ARCRESXY.DB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The map lookup respects letter case, so the keys must be spelled exactly as the numbering
    // builds them. A name absent from the map counts as holding no table, which ends the search
    // with append false.
    const ArchiveChoice choice = chooseArchiveTable("ARCRES", c.lastFound, [&](const std::string& name) {
      const auto found = c.tables.find(name);
      return found == c.tables.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
    });
    EXPECT_EQ(choice.tableName, c.table);
    EXPECT_EQ(choice.append, c.append);
  }
}

TEST(ArchiveTableNameTest, AnArchiveTableIsThePrefixTwoOrMoreDigitsAndDotDb) {
  for (const char* name : {"ARCRES01.DB", "arcres07.db", "ArcRes99.Db", "ARCRES100.DB", "ARCRES0001.DB"})
    EXPECT_TRUE(isArchiveTableName("ARCRES", name)) << name;
  // These cover a wrong prefix, a wrong or absent extension, too few digits, and a letter or blank
  // among the digits.
  for (const char* name : {"ARCRES1.DB", "ARCRES01bak.DB", "ARCRES01.DB.bak", "ARCRESXY.DB", "ARCRES.DB",
                           "ARCRES0x.DB", "ARCRES01 .DB", "XARCRES01.DB", "APPRES.DB", "ARCRES01.MB", "ARCRES01"})
    EXPECT_FALSE(isArchiveTableName("ARCRES", name)) << name;
  EXPECT_EQ(archiveTableNumber("ARCRES", "arcres07.db"), 7);
  EXPECT_EQ(archiveTableNumber("ARCRES", "ARCRES100.DB"), 100);
  // Nine nines are read as 999999999; the tenth would overflow, so the largest int comes back
  // instead.
  EXPECT_EQ(archiveTableNumber("ARCRES", "ARCRES99999999999999999999.DB"), std::numeric_limits<int>::max());
  EXPECT_EQ(archiveTableNumber("ARCRES", "ARCRES1.DB"), std::nullopt);
}

TEST(ArchiveTableNameTest, AFullTableThatCannotBeNumberedOnIsAnError) {
  // Every name reports a full table, so the search can end only by throwing. From ARCRES99.DB it
  // runs through 100, 11, 12 and on up to 99 again, which is already among the passed names.
  const auto allFull = [](const std::string&) { return std::optional<std::uint64_t>(500000); };
  try {
    chooseArchiveTable("ARCRES", "ARCRESXY.DB", allFull);
    FAIL() << "an unnumbered full table was numbered on";
  } catch (const ArchiveNamingError& error) {
    EXPECT_EQ(error.file(), "ARCRESXY.DB");
  }
  // Past ARCRES99 the numbering comes round again: every table full ends it.
  EXPECT_THROW(chooseArchiveTable("ARCRES", "ARCRES99.DB", allFull), ArchiveNamingError);
}

}  // namespace
}  // namespace dorven::app
