#pragma once
// For tests: small tables made with the engine's writer in a test's data folder.

#include <filesystem>

#include "engine/TableCreation.h"
#include "platform/Storage.h"

namespace dorven::tables::testing {

// Keyno (auto-increment), Name (text 10), Amount (money), Born (date), Member (logical), Notes (memo).
inline engine::TableDefinition peopleDefinition() {
  using engine::FieldKind;
  engine::TableDefinition definition;
  definition.fields = {{"Keyno", FieldKind::AutoIncrement, 4}, {"Name", FieldKind::Alpha, 10},
                 {"Amount", FieldKind::Money, 8},         {"Born", FieldKind::Date, 4},
                 {"Member", FieldKind::Logical, 1},       {"Notes", FieldKind::Memo, 20}};
  return definition;
}

inline void createPeople(const std::filesystem::path& file, engine::TableDefinition definition = peopleDefinition()) {
  engine::createTable(platform::hostStorage(), file, definition);
}

}  // namespace dorven::tables::testing
