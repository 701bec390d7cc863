#pragma once
// The command line's dispatch to one command by its name, apart from the
// host's entry point, which only gathers the arguments as UTF-8.

#include <span>
#include <string>

namespace dorven::ui {

// Runs the command args name (the program's name left out); returns the exit code.
int runCommandLine(std::span<const std::string> args);

}  // namespace dorven::ui
