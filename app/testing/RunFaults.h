#pragma once
// For tests: faults that let a run go through every step and still not
// balance, shared by the window's and the command line's tests of how a run ends.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/Value.h"
#include "sample/OldTable.h"
#include "templates/Schema.h"

namespace dorven::app::testing {

inline std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Replaces the table of layout's name (any case) in folder by one holding records.
inline void replaceTable(const std::filesystem::path& folder, const templates::TableLayout& layout,
                         const std::vector<std::map<std::string, engine::Value>>& records) {
  const std::string prefix = upperCase(layout.name + ".");
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (upperCase(entry.path().filename().string()).rfind(prefix, 0) == 0) std::filesystem::remove(entry.path());
  sample::OldTable table(folder, layout, {.keyed = false}, records.size());
  for (const auto& given : records) {
    auto record = table.blankRecord();
    for (const auto& [field, value] : given) table.set(record, field, value);
    table.append(std::move(record));
  }
  table.close(1'450'000'000);
}

// A template of a side table that already holds a record: the target gets one
// record more than the old data gives.
inline void putARecordInASideTemplate(const std::filesystem::path& templates) {
  replaceTable(templates, templates::builtInSchema().table(4, "Appnok"),
               {{{"ResKey", std::int64_t{999999}}, {"Line1", std::string("Not from the old data")}}});
}

// A folder where the reconciliation reads an archive table that no step opens.
inline void putAFolderNamedAsAnArchiveTable(const std::filesystem::path& old) {
  std::filesystem::create_directory(old / "ARCRES05.DB");
}

// The last archive table, whose Surname is too narrow for the residents the
// archiving would move into it: the move is undone and the run goes on.
inline void putANarrowLastArchiveTable(const std::filesystem::path& old) {
  templates::TableLayout layout = templates::builtInSchema().table(2, "APPRES");
  layout.name = "ARCRES05";
  layout.keyFields = 0;
  layout.fields[static_cast<std::size_t>(layout.fieldIndex("KeyNo"))].kind = engine::FieldKind::Long;
  layout.fields[static_cast<std::size_t>(layout.fieldIndex("Surname"))].sizeByte = 2;
  replaceTable(old, layout, {{{"Surname", std::string("Ek")}}});
}

}  // namespace dorven::app::testing
