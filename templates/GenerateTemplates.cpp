// generate_templates OUTDIR: writes the empty version 4 tables of the built-in
// schema into OUTDIR (the EMPTYFILES folder beside the programs). The folder is
// built whole beside OUTDIR and then put in its place, so that a failed run
// never leaves half a template set and a table dropped from the schema does
// not linger.

#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/Storage.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_templates OUTDIR\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path target = argv[1];
  const fs::path fresh = target.string() + ".new";
  try {
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    dorven::templates::writeTemplates(dorven::platform::hostStorage(), dorven::templates::builtInSchema(), fresh);
    fs::remove_all(target);
    fs::rename(fresh, target);
  } catch (const std::exception& e) {
    std::cerr << "generate_templates: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
