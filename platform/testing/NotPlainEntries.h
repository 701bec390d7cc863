#pragma once
// For tests: the entries that may stand where a table or settings file should,
// none of them a plain file of its own, each with the words its refusal uses.

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dorven::platform::testing {

struct NotPlainEntry {
  const char* what;  // the case, for the trace
  const char* kind;  // as the refusal names it: "not a plain file (<kind>)"
  // Makes the entry at `at`; links lead to `real`, an existing plain file.
  // False when the host does not let it be made (a device without the right).
  std::function<bool(const std::filesystem::path& at, const std::filesystem::path& real)> make;
};

inline std::vector<NotPlainEntry> notPlainEntries() {
  namespace fs = std::filesystem;
  std::vector<NotPlainEntry> entries = {
      {"hard link", "a file with 2 hard links",
       [](const fs::path& at, const fs::path& real) { return fs::create_hard_link(real, at), true; }},
      {"folder", "a folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
  };
#ifndef _WIN32
  // The Windows build's library makes no symbolic links; FIFOs and devices
  // are POSIX entries.
  entries.insert(
      entries.end(),
      {
          {"link to a file", "a symbolic link",
           [](const fs::path& at, const fs::path& real) { return fs::create_symlink(real, at), true; }},
          {"link to nothing", "a symbolic link",
           [](const fs::path& at, const fs::path&) { return fs::create_symlink(at.string() + ".gone", at), true; }},
          {"FIFO", "a FIFO", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0666) == 0; }},
          {"device", "a device",
           [](const fs::path& at, const fs::path&) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
      });
#endif
  return entries;
}

}  // namespace dorven::platform::testing
