#pragma once
// The text of templates/schema.txt, compiled in by the build (SchemaText.cpp is
// generated from it) so that the program needs no file beside it to know the layouts.

namespace dorven::templates {

extern const char kSchemaText[];

}  // namespace dorven::templates
