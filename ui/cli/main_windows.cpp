// dorvenconv-cli: Windows gives the arguments as UTF-16; the program speaks
// UTF-8 inside and to the console.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "ui/cli/CommandLine.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(std::filesystem::path(argv[i]).string());
  dorven::platform::showUtf8OnConsole();
  return dorven::ui::runCommandLine(args);
}
