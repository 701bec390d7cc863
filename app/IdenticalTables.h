#pragma once
// The nine tables whose layout is the same in both data versions, carried
// from the old data folder to the new one last in a run: five copied whole,
// four record by record under the resident's new key. The run checks them in
// the old folder before it starts and copies them in this order.

#include <array>
#include <string>
#include <vector>

namespace dorven::app {

enum class IdenticalCopy {
  Whole,        // every record, fields by position
  NewKeys,      // the new resident key and the four address lines
  NewKeysBank,  // the new resident key and the four bank fields
};

struct IdenticalTable {
  const char* name;  // without extension, as the log names it
  int barBefore;     // the current-process bar as its copy starts
  IdenticalCopy how;
};

inline constexpr std::array<IdenticalTable, 9> kIdenticalTables{{
    {"Appwait", 0, IdenticalCopy::Whole},
    {"Appclose", 10, IdenticalCopy::Whole},
    {"Appinve", 20, IdenticalCopy::Whole},
    {"Applett", 30, IdenticalCopy::Whole},
    {"Apppword", 50, IdenticalCopy::Whole},
    {"Appnok", 60, IdenticalCopy::NewKeys},
    {"Appfrom", 70, IdenticalCopy::NewKeys},
    {"Appfwd", 80, IdenticalCopy::NewKeys},
    {"Appbank", 90, IdenticalCopy::NewKeysBank},
}};

// The file names of the copy list ("Appwait.db", ...), in its order.
std::vector<std::string> IdenticalTableFiles();

}  // namespace dorven::app
