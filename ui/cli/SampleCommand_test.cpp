/*
 * Calls runSample within the test process, with string streams in place of the console, and checks
 * the exit status, the messages and the files on disk. The fixture gives each test a scratch path
 * that does not exist at the start and is removed at the end. The tests cover refused arguments,
 * the help text, and a folder that is written once and then refused.
 */
#include "ui/cli/SampleCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/cli/Commands.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;

class SampleCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. The folder is cleared but
    // not created, so the command has to make it with its parents.
    root_ = fs::temp_directory_path() / ("dorvenconv-cli-sample-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Empties both streams first, so that a check sees the text of the latest call alone.
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runSample(args, out_, err_);
  }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(SampleCommandTest, RefusesWrongUsageWithExitTwoAndWritesNothing) {
  const std::string out = (root_ / "out").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "--out DIR is required"},
      {{"--residents", "5"}, "--out DIR is required"},
      {{"--out"}, "--out needs a value"},
      {{"--out", out, "--seed"}, "--seed needs a value"},
      {{"--out", out, "--residents", "ten"}, "--residents takes a whole number from 1 to 200000, not 'ten'"},
      {{"--out", out, "--residents", "0"}, "not '0'"},
      {{"--out", out, "--residents", "12x"}, "not '12x'"},
      {{"--out", out, "--residents", "200001"}, "not '200001'"},
      {{"--out", out, "--seed", "-1"}, "--seed takes a whole number of 0 or more, not '-1'"},
      {{"--out", out, "--seed", "99999999999999999999999"}, "--seed takes a whole number"},
      {{"--out", out, "--colour", "red"}, "unknown option '--colour'"},
      {{"--out", ""}, "--out needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run(c.args), kExitUsage);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    // Some cases name a good folder before the wrong argument; this fails if the folder is created
    // before the remaining arguments are read.
    EXPECT_FALSE(fs::exists(root_ / "out"));
  }
}

TEST_F(SampleCommandTest, HelpStatesTheDefaults) {
  EXPECT_EQ(run({"--help"}), kExitOk);
  EXPECT_NE(out_.str().find("(default 200)"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("(default 1)"), std::string::npos) << out_.str();
}

TEST_F(SampleCommandTest, WritesAFolderOnceAndRefusesItTheSecondTime) {
  const std::string out = (root_ / "new" / "data").string();
  ASSERT_EQ(run({"--out", out, "--residents", "12", "--seed", "3"}), kExitOk) << err_.str();
  EXPECT_NE(out_.str().find("12 residents"), std::string::npos) << out_.str();
  EXPECT_TRUE(fs::exists(fs::path(out) / "APPRES.DB"));
  // Taken between the two runs, to show below that the refused one left the table alone.
  const auto written = fs::last_write_time(fs::path(out) / "APPRES.DB");

  // Another seed asks for different data, so the refusal rests on the folder holding files, not on
  // equal contents.
  EXPECT_EQ(run({"--out", out, "--residents", "12", "--seed", "4"}), kExitFailure);
  EXPECT_NE(err_.str().find("already holds files"), std::string::npos) << err_.str();
  EXPECT_EQ(fs::last_write_time(fs::path(out) / "APPRES.DB"), written);
}

}  // namespace
}  // namespace dorven::ui
