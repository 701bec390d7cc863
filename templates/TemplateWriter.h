#pragma once
// Writing the empty version 4 template tables (the EMPTYFILES folder) from a
// schema: one table per version 4 layout, in code page 1252, keyed as the
// layout says. Throws the engine's errors and platform::IoError.

#include <filesystem>

#include "platform/Storage.h"
#include "templates/Schema.h"

namespace dorven::templates {

// The definition the engine creates a version 4 template with.
engine::TableDefinition templateDefinition(const TableLayout& layout);

// Creates every version 4 table of `schema` as NAME.DB in `folder`, which must exist.
void writeTemplates(platform::Storage& storage, const Schema& schema, const std::filesystem::path& folder);

}  // namespace dorven::templates
