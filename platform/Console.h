#pragma once
// The program's standard streams as the host gives them: whether a person is
// at a terminal, and text that shows on the host's console as written.

namespace dorven::platform {

// True when standard input, or standard error, is a terminal (a console on
// Windows) rather than a file or a pipe.
bool standardInputIsTerminal();
bool standardErrorIsTerminal();

// Makes the UTF-8 text written to std::cout and std::cerr show as such on a
// console; output redirected to a file or a pipe stays the bytes written.
void showUtf8OnConsole();

}  // namespace dorven::platform
