#include "ui/cli/CommandLine.h"

#include <iostream>
#include <string_view>

#include "ui/cli/Commands.h"
#include "ui/cli/ConvertCommand.h"
#include "ui/cli/SampleCommand.h"

namespace {

struct Command {
  std::string_view name;
  std::string_view synopsis;
  int (*run)(std::span<const std::string>, std::ostream&, std::ostream&);
};

constexpr Command kCommands[] = {
    {"dump", "dump TABLE.db    print the table in the reference dump format", dorven::ui::runDump},
    {"convert", "convert --old DIR --new DIR ...   convert version 2 data (convert --help)", dorven::ui::runConvert},
    {"sample", "sample --out DIR ...   write a made-up version 2 data folder (sample --help)", dorven::ui::runSample},
};

void printUsage(std::ostream& out) {
  out << "usage: dorvenconv-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& c : kCommands) out << "  " << c.synopsis << "\n";
  out << "  --help           show this text\n";
}

}  // namespace

namespace dorven::ui {

int runCommandLine(std::span<const std::string> args) {
  if (args.empty()) {
    printUsage(std::cerr);
    return dorven::ui::kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    printUsage(std::cout);
    return dorven::ui::kExitOk;
  }
  for (const Command& c : kCommands)
    if (args[0] == c.name) return c.run(args.subspan(1), std::cout, std::cerr);
  std::cerr << "dorvenconv-cli: unknown command '" << args[0] << "'\n";
  printUsage(std::cerr);
  return dorven::ui::kExitUsage;
}

}  // namespace dorven::ui
