#pragma once
// For tests that run the built dorvenconv-cli as a user's shell does: a
// scratch area with a Wine prefix that maps every host folder to drive Z:,
// a pristine version 2 sample folder, and reading tables back the way the
// reference dumps print them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Dump.h"
#include "engine/TableReader.h"
#include "platform/Storage.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::ui::testing {

namespace fs = std::filesystem;

struct ProgramResult {
  int status = -1;     // exit status, or -1 when a signal ended the program
  int signal = 0;      // the signal that ended it
  std::string out;
  std::string err;
};

// A table as the dump prints it: the field lines and every record's values
// as text, in table order.
struct TableImage {
  std::vector<std::string> fieldLines;  // `"Name" T 0xNN size`
  std::vector<std::string> fieldNames;
  std::vector<std::vector<std::string>> records;
};

// Splits a dump record line at the commas outside quotes (quotes inside a
// text are doubled, so toggling on each quote keeps the count right).
inline std::vector<std::string> splitRecord(const std::string& line) {
  std::vector<std::string> values(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      values.emplace_back();
      continue;
    }
    values.back() += c;
  }
  return values;
}

// Throws what the engine throws when the table does not open or read.
inline TableImage readTable(const fs::path& file) {
  const engine::TableReader table(platform::hostStorage(), file);
  std::ostringstream text;
  engine::dumpTable(table, text);
  TableImage image;
  std::istringstream lines(text.str());
  std::string line;
  std::string section;
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) {
      section = line;
      continue;
    }
    if (section == "[fields]") {
      const std::string field = line.substr(line.find(": ") + 2);
      image.fieldLines.push_back(field);
      image.fieldNames.push_back(field.substr(1, field.find('"', 1) - 1));
    } else if (section == "[records]") {
      image.records.push_back(splitRecord(line));
    }
  }
  return image;
}

inline std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// File names of the folder's tables (.DB in any case), sorted.
inline std::vector<std::string> tableNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (upperCase(name).ends_with(".DB")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file operations the tests trace and interrupt.
inline const std::vector<std::string> kTracedCalls = {"write", "pwrite64", "ftruncate", "fsync", "rename", "unlink"};

inline bool straceWorks() { return std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// One traced file operation: the call, its number among the calls of that
// name (strace counts each name on its own), and whether it names the old folder.
struct Operation {
  std::string call;
  int invocation;
  bool inOldFolder;
  std::string line;  // as strace printed it, with the file's path
};

// strace's -e trace= set of the calls above.
inline std::string tracedCallSet() {
  std::string set;
  for (const std::string& call : kTracedCalls) set += (set.empty() ? "" : ",") + call;
  return set;
}

inline std::vector<Operation> tracedOperations(const fs::path& trace, const std::string& oldFolder) {
  std::vector<Operation> operations;
  std::map<std::string, int> seen;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of("0123456789 ");
    const std::size_t paren = line.find('(', start);
    if (start == std::string::npos || paren == std::string::npos) continue;
    const std::string call = line.substr(start, paren - start);
    if (std::find(kTracedCalls.begin(), kTracedCalls.end(), call) == kTracedCalls.end()) continue;
    const int invocation = ++seen[call];
    // Writes to standard output and error are the log, not files.
    if (call == "write" && (line.compare(paren, 3, "(1<") == 0 || line.compare(paren, 3, "(2<") == 0)) continue;
    operations.push_back({call, invocation, line.find(oldFolder) != std::string::npos, line});
  }
  return operations;
}

class ProgramArea {
 public:
  ProgramArea() {
    // Every host folder is drive Z:, whatever the machine's own Wine set-up says.
    fs::create_directories(scratch_.path() / "prefix/dosdevices");
    fs::create_directory_symlink("/", scratch_.path() / "prefix/dosdevices/z:");
  }

  const fs::path& path() const { return scratch_.path(); }

  // Runs `prefix` (a wrapper such as strace, or nothing) and the program with
  // `arguments` in the scratch area, standard input empty; `program` is the
  // built one unless a copy is given.
  ProgramResult run(const std::string& arguments, const std::string& prefix = "",
                    const fs::path& program = DORVENCONV_CLI) const {
    // The leak checker of a sanitizer build cannot work under ptrace (strace).
    const std::string leakCheck = prefix.find("strace") != std::string::npos ? "ASAN_OPTIONS=detect_leaks=0 " : "";
    const std::string command = "cd '" + path().string() + "' && " + leakCheck + "WINEPREFIX='" +
                                (path() / "prefix").string() + "' " + prefix + " '" + program.string() + "' " + arguments +
                                " </dev/null >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    ProgramResult result;
    if (WIFEXITED(raw)) {
      const int code = WEXITSTATUS(raw);
      // A shell or strace reports a program killed by signal S as 128 + S.
      if (code > 128 && code < 160) result.signal = code - 128;
      else result.status = code;
    } else if (WIFSIGNALED(raw)) {
      result.signal = WTERMSIG(raw);
    }
    result.out = platform::testing::contentOf(path() / "out.txt");
    result.err = platform::testing::contentOf(path() / "err.txt");
    return result;
  }

  // A copy of the program with its templates inside the area, readable and
  // runnable by every user: another user may not reach the build folder, as
  // when the checkout lives in a private folder. The area itself is opened to
  // others for the same reason.
  fs::path programForEveryone() const {
    const fs::path built(DORVENCONV_CLI);
    const fs::path folder = path() / "program";
    fs::create_directories(folder);
    fs::copy(built, folder / built.filename(), fs::copy_options::overwrite_existing);
    fs::copy(built.parent_path() / "EMPTYFILES", folder / "EMPTYFILES",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto everyone = fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                          fs::perms::group_exec;
    for (const fs::path& reached : {path(), folder, folder / "EMPTYFILES", folder / built.filename()})
      fs::permissions(reached, everyone, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(folder / "EMPTYFILES"))
      fs::permissions(entry.path(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    return folder / built.filename();
  }

  // Writes a made-up version 2 folder at `relative`.
  void writeSample(const std::string& relative, int residents, int seed) const {
    const ProgramResult made = run("sample --out " + relative + " --residents " + std::to_string(residents) +
                                   " --seed " + std::to_string(seed));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }

  // A fresh copy of `from` at `to`, replacing what was there.
  void copyFolder(const std::string& from, const std::string& to) const {
    fs::remove_all(path() / to);
    fs::create_directories((path() / to).parent_path());
    fs::copy(path() / from, path() / to, fs::copy_options::recursive);
  }

 private:
  platform::testing::ScratchFolder scratch_;
};

}  // namespace dorven::ui::testing
