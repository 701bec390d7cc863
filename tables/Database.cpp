#include "tables/Database.h"

#include <algorithm>
#include <cctype>

namespace dorven::tables {

Database::Database(std::string name, std::string driverName)
    : name_(std::move(name)), driver_(std::move(driverName)) {}

std::string Database::path() const {
  static constexpr std::string_view key = "path=";
  for (const std::string& line : params_) {
    if (line.size() < key.size()) continue;
    bool match = std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
      return a == std::tolower(static_cast<unsigned char>(b));
    });
    if (match) return line.substr(key.size());
  }
  return {};
}

}  // namespace dorven::tables
