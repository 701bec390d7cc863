#include "templates/TemplateWriter.h"

namespace dorven::templates {

namespace {

// Converted ledgers run to millions of entries: 16 KiB blocks keep the largest
// within the 65535 blocks a table can have.
constexpr std::uint8_t kTemplateBlockSizeKiB = 16;

}  // namespace

engine::TableSpec templateSpec(const TableLayout& layout) {
  engine::TableSpec spec;
  spec.fields = layout.fields;
  spec.keyFields = layout.keyFields;
  spec.codePage = 1252;
  spec.blockSizeKiB = kTemplateBlockSizeKiB;
  return spec;
}

void writeTemplates(platform::Storage& storage, const Schema& schema, const std::filesystem::path& folder) {
  for (const TableLayout& layout : schema.tables(4))
    engine::createTable(storage, folder / (layout.name + ".DB"), templateSpec(layout));
}

}  // namespace dorven::templates
