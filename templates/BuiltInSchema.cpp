/*
 * Parses kSchemaText at the first call; later calls return the same object.
 */
#include "templates/Schema.h"
#include "templates/SchemaText.h"

namespace dorven::templates {

const Schema& builtInSchema() {
  static const Schema schema = parseSchema(kSchemaText, "templates/schema.txt");
  return schema;
}

}  // namespace dorven::templates
