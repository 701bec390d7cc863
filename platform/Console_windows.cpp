/*
 * Tells consoles from redirected streams and, for output that is a console, swaps in a stream
 * buffer that converts UTF-8 to UTF-16. Text gathers in the buffer until a flush or 4096 bytes,
 * then goes out up to its last whole sequence. A redirected stream keeps its own buffer.
 */
#include "platform/Console.h"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

namespace dorven::platform {

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which is what tells them from a console.
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// The length of text's longest prefix that ends on a whole UTF-8 sequence.
std::size_t wholeSequences(const std::string& text) {
  std::size_t end = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // Text ending in 0xC3 alone has length 2 but back 1, so that byte is held back; after 0xC3
    // 0xA9 back is 2 and everything counts as whole.
    if (length > back) end = text.size() - back;
    break;
  }
  return end;
}

// Writes UTF-8 to a console as UTF-16, which the console shows whatever its
// code page; a sequence cut at a buffer's end waits for the rest.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back(traits_type::to_char_type(c));
    if (pending_.size() >= 4096) flushWhole();
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= 4096) flushWhole();
    return count;
  }

  int sync() override {
    flushWhole();
    return 0;
  }

 private:
  void flushWhole() {
    const std::size_t end = wholeSequences(pending_);
    // Nothing but the start of a sequence is pending, so it stays for the next write.
    if (end == 0) return;
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(end), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(end), wide.data(), length);
    DWORD written = 0;
    ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    pending_.erase(0, end);
  }

  HANDLE console_;
  std::string pending_;
};

}  // namespace

bool standardInputIsTerminal() { return isConsole(STD_INPUT_HANDLE); }

bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

void showUtf8OnConsole() {
  if (isConsole(STD_OUTPUT_HANDLE)) {
    static ConsoleBuffer out(::GetStdHandle(STD_OUTPUT_HANDLE));
    // Text written earlier must leave through the old buffer first, or it could appear after later
    // text.
    std::cout.flush();
    std::cout.rdbuf(&out);
  }
  if (isConsole(STD_ERROR_HANDLE)) {
    static ConsoleBuffer err(::GetStdHandle(STD_ERROR_HANDLE));
    std::cerr.rdbuf(&err);
  }
}

}  // namespace dorven::platform
