// dorvenconv-cli: the arguments as the system gives them, which are UTF-8.

#include <string>
#include <vector>

#include "ui/cli/CommandLine.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dorven::ui::runCommandLine(args);
}
