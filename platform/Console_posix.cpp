#include "platform/Console.h"

#include <unistd.h>

namespace dorven::platform {

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A POSIX terminal takes the bytes as they are.
void showUtf8OnConsole() {}

}  // namespace dorven::platform
