#pragma once
// What a rewrite of a table changed, for the family files that follow the
// table (secondary indexes, validity checks).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Header.h"

namespace dorven::engine {

struct FamilyChange {
  std::filesystem::path folder;
  std::vector<std::string> family;          // the family's files before the rewrite
  TableHeader oldHeader;
  TableHeader newHeader;                    // as written
  std::vector<std::optional<int>> sources;  // per new field: the old field it came from
  std::filesystem::path newDbFile;          // where the new .DB is (a scratch path during a rewrite)
};

}  // namespace dorven::engine
