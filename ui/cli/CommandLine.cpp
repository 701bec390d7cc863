/*
 * Picks a command from a fixed table by the first argument and hands it the remaining arguments,
 * the host's storage and the standard streams. The usage text is built from the same table, so a
 * new entry in kCommands serves both dispatch and help.
 */
#include "ui/cli/CommandLine.h"

#include <iostream>
#include <string_view>

#include "platform/Storage.h"
#include "ui/cli/Commands.h"
#include "ui/cli/ConvertCommand.h"
#include "ui/cli/SampleCommand.h"

namespace {

using dorven::platform::Storage;

struct Command {
  std::string_view name;
  std::string_view synopsis;
  // This parameter list also selects the runConvert overload that takes a Storage.
  int (*run)(Storage&, std::span<const std::string>, std::ostream&, std::ostream&);
};

constexpr Command kCommands[] = {
    {"dump", "dump TABLE.db    print the table in the reference dump format", dorven::ui::runDump},
    {"convert", "convert --old DIR --new DIR ...   convert version 2 data (convert --help)", dorven::ui::runConvert},
    {"sample", "sample --out DIR ...   write a made-up version 2 data folder (sample --help)",
     [](Storage&, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
       // runSample takes no storage, so a lambda without captures, which converts to a function
       // pointer, drops it.
       return dorven::ui::runSample(args, out, err);
     }},
};

void printUsage(std::ostream& out) {
  out << "usage: dorvenconv-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& c : kCommands) out << "  " << c.synopsis << "\n";
  out << "  --help           show this text\n";
}

}  // namespace

namespace dorven::ui {

int runCommandLine(std::span<const std::string> args) {
  // A missing command is a mistake, so the usage goes to standard error with status 2; when asked
  // for by --help it goes to standard output with status 0.
  if (args.empty()) {
    printUsage(std::cerr);
    return dorven::ui::kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    printUsage(std::cout);
    return dorven::ui::kExitOk;
  }
  for (const Command& c : kCommands)
    // The one place the commands are given the host's files.
    if (args[0] == c.name)
      return c.run(dorven::platform::hostStorage(), args.subspan(1), std::cout, std::cerr);
  std::cerr << "dorvenconv-cli: unknown command '" << args[0] << "'\n";
  printUsage(std::cerr);
  return dorven::ui::kExitUsage;
}

}  // namespace dorven::ui
