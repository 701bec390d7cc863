// Runs the built dorvenconv-cli and checks its exit status and output streams.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "testing/Samples.h"

namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Binary mode keeps every byte for exact comparison; a file that cannot be opened reads as empty,
// not as an error.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The arguments pass through a shell, so callers must quote paths themselves. The output files
// carry the process id, which keeps parallel test processes apart, but calls within one process
// share the names and must run one after another.
CliRun runCli(const std::string& arguments) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto out = dir / ("dorvenconv-cli-test-" + std::to_string(::getpid()) + ".out");
  const auto err = dir / ("dorvenconv-cli-test-" + std::to_string(::getpid()) + ".err");
  std::string command = std::string(DORVENCONV_CLI) + " " + arguments + " >" + out.string() + " 2>" + err.string();
  int raw = std::system(command.c_str());
  // A status of -1 means the shell did not exit normally, which no expected status matches. Both
  // files are read here, before their removal below.
  CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(DumpCommandTest, DumpsASampleTableOnStandardOutput) {
  DORVEN_REQUIRE_SAMPLES();
  const auto dir = dorven::testsupport::samplesDir();
  CliRun run = runCli("dump '" + (dir / "biolife.db").string() + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, readText(dir / "expected" / "biolife.txt"));
  EXPECT_EQ(run.err, "");
}

TEST(DumpCommandTest, ExitStatusAndMessages) {
  struct Case { std::string arguments; int status; const char* inOut; const char* inErr; };
  const Case cases[] = {
      {"dump /nonexistent/TABLE.db", 1, "", "/nonexistent/TABLE.db: file not found"},
      {"dump", 2, "", "usage: dorvenconv-cli dump TABLE.db"},
      {"dump a.db b.db", 2, "", "usage:"},
      {"", 2, "", "usage: dorvenconv-cli COMMAND"},
      {"frobnicate x", 2, "", "unknown command 'frobnicate'"},
      {"--help", 0, "dump TABLE.db", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.status, c.status);
    // An empty expected text is found at position 0 of any output, so such a case leaves that
    // stream unchecked.
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
  }
}

TEST(DumpCommandTest, UnreadableValuesMakeTheExitStatusOne) {
  DORVEN_REQUIRE_SAMPLES();
  const auto dir = std::filesystem::temp_directory_path() / ("dorvenconv-cli-damaged-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(dorven::testsupport::samplesDir() / "biolife.mb", dir / "biolife.mb");
  std::string db = readText(dorven::testsupport::samplesDir() / "biolife.db");
  // XOR with 1 changes the byte whatever it held, so the table's number no longer agrees with the
  // untouched .mb.
  db[2048 + 6 + 167] ^= 1;  // modification number of the first memo
  // The temporary stream closes at the end of this statement, so the table is complete on disk
  // before the program opens it.
  std::ofstream(dir / "biolife.db", std::ios::binary) << db;
  CliRun run = runCli("dump '" + (dir / "biolife.db").string() + "'");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("unreadable_values=1"), std::string::npos);
}

}  // namespace
