#include "templates/TemplateWriter.h"

namespace dorven::templates {

namespace {

// Converted ledgers run to millions of entries: 16 KiB blocks keep the largest
// within the 65535 blocks a table can have.
constexpr std::uint8_t kTemplateBlockSizeKiB = 16;

}  // namespace

engine::TableDefinition templateDefinition(const TableLayout& layout) {
  engine::TableDefinition definition;
  definition.fields = layout.fields;
  definition.keyFields = layout.keyFields;
  definition.codePage = 1252;
  definition.blockSizeKiB = kTemplateBlockSizeKiB;
  return definition;
}

void writeTemplates(platform::Storage& storage, const Schema& schema, const std::filesystem::path& folder) {
  for (const TableLayout& layout : schema.tables(4))
    engine::createTable(storage, folder / (layout.name + ".DB"), templateDefinition(layout));
}

}  // namespace dorven::templates
