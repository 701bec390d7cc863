#pragma once
// Creating tables: createTable writes a new, empty table family (.DB, .MB when
// a field needs it, .PX when keyed) with a header that follows the engine's
// own. TableWriter (TableWriter.h) then fills it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/FieldKind.h"
#include "platform/Storage.h"

namespace dorven::engine {

struct FieldDefinition {
  std::string name;  // in the table's code page, at most 25 bytes
  FieldKind kind;
  int sizeByte;      // length for A, Y; leader + 10 for blobs; decimals for BCD; else the fixed size
};

struct TableDefinition {
  std::vector<FieldDefinition> fields;
  int keyFields = 0;
  std::uint16_t codePage = 1252;
  // Unset: "ascii" (0x00) when an alpha field is part of the key, for its keys
  // are ordered by their bytes; otherwise ANSIINTL (0x62).
  std::optional<std::uint8_t> sortOrder;
  std::optional<std::string> sortOrderName;
  std::uint8_t fileVersionId = 12;  // 12 = level 7; long, time, logical ... need 10 or more
  std::uint8_t blockSizeKiB = 2;
};

// Creates the table, replacing any table of that name. Throws ValueError for an
// impossible definition. Alpha keys are ordered by their bytes (the "ascii" order).
void createTable(platform::Storage& storage, const std::filesystem::path& file, const TableDefinition& definition);

}  // namespace dorven::engine
