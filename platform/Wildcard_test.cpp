/*
 * Runs a table of pattern and name pairs through the matcher and compares each answer with the
 * expected one, covering stars, question marks, letter case, the ".*" ending and bytes outside
 * ASCII.
 */
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

namespace dorven::platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardTest, MatchesAsTheWindowsSearchDoes) {
  const WildcardCase cases[] = {
      {"*.*", "appres.db", true},
      {"*.*", "noext", true},  // "*.*" finds names without a dot too
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".hidden", true},
      {"*", "a.b.c", true},
      {"*.db", "appres.db", true},
      {"*.db", "APPRES.DB", true},
      {"*.DB", "appres.Db", true},
      {"*.db", "appres.dbx", false},
      {"*.db", "appres.mb", false},
      {"*.db", "db", false},
      {"ARCRES*.DB", "arcres01.db", true},
      {"ARCRES*.DB", "ARCRES.DB", true},
      {"ARCRES*.DB", "ARCRES100.DB", true},
      {"ARCRES*.DB", "XARCRES01.DB", false},
      {"ARCRES*.DB", "ARCRES01.DB.bak", false},
      {"arc???01.db", "ARCRES01.DB", true},
      {"arc???01.db", "ARCRE01.DB", false},
      {"dorvenp.ini", "DORVENP.INI", true},
      {"dorvenp.ini", "dorvenp.in", false},
      {"a*b*c", "aXXbYYbZc", true},
      {"a*b*c", "aXXbYYbZ", false},
      {"ARCRES.*", "ARCRES", true},  // a pattern ending in ".*" also finds the bare name
      {"ARCRES.*", "ARCRESX", false},
      {"caf\xc3\xa9.db", "CAF\xc3\xa9.DB", true},  // bytes above 0x7F compared exactly
      {"caf\xc3\xa9.db", "CAF\xc3\x89.DB", false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong pair.
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
}  // namespace dorven::platform
