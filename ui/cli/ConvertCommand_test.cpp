// The convert command: its output forms and exit status, called as a function
// over scratch drives with a fixed clock, and once as the built program with
// its template folder beside it.

#include "ui/cli/ConvertCommand.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/testing/FakeDialogs.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using platform::testing::ScratchFolder;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Drive C holds the program and its templates, drive D the data; host
// folders given to the command lie below d.
class ConvertCommandTest : public ::testing::Test {
 protected:
  ConvertCommandTest()
      : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d")}}), clock_({{2016, 5, 10}, {14, 3, 27}}) {
    for (const char* table : {"APPCHG.DB", "APPCHGST.DB", "APPWAIT.DB"})
      scratch_.file(std::string("c/CONV/EMPTYFILES/") + table, table);
    scratch_.file("d/DATA/APPRES.DB", "residents");
  }

  Result run(std::vector<std::string> args, const std::string& input = "", bool inIsTerminal = false,
             bool errIsTerminal = false) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const ConvertContext context{drives_, clock_, "C:\\CONV\\dorvenconv-cli", in, inIsTerminal, errIsTerminal};
    const int status = runConvert(context, args, out, err);
    return {status, out.str(), err.str()};
  }

  std::string host(const char* relative) const { return (scratch_.path() / "d" / relative).string(); }

  ScratchFolder scratch_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
};

const char* const kDeleteQuestion =
    "Confirm: Any existing files in the destination folder will be deleted\n"
    "Confirm: and replaced by new Dorvenhall files.\n"
    "Confirm: Are you sure ? ";

TEST_F(ConvertCommandTest, CompleteRunPrintsQuestionsLogAndMessages) {
  const Result result = run({"--old", host("DATA"), "--new", host("OUT/NEW"), "--yes", "--debit", "end",
                             "--start", "2016-02-03", "--json"});
  const std::string log =
      "Started Converting 14:03:27\n"
      "Started Adding CTax to Appacc 14:03:27\n"
      "Finished Adding CTax to Appacc 14:03:27\n"
      "Started Adding Misc to Appacc 14:03:27\n"
      "Finished Adding Misc to Appacc 14:03:27\n"
      "Started Changing Reskeyno Appacc 14:03:27\n"
      "Finished Changing Reskeyno Appacc 14:03:27\n"
      "Started Copying Source Files 14:03:27\n"
      "Started Archiving 14:03:27\n"
      "Started Setting New Ledger Start Date 14:03:27\n"
      "Started Building Items Table 14:03:27\n"
      "Started Building Approoms Table 14:03:27\n"
      "Started Building StdChg Table 14:03:27\n"
      "Started Appres Arcres Tables 14:03:27\n"
      "Started Building AppChg Table 14:03:27\n"
      "Started Building Appacc Table 14:03:27\n"
      "Started Copying Identical Tables 14:03:27\n"
      "Finished Converting 14:03:27\n"
      "Message: Finished converting.\n";
  EXPECT_EQ(result.out, std::string(kDeleteQuestion) + "Yes\n" + log);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(contentOf(scratch_.path() / "d/OUT/NEW/APPWAIT.DB"), "APPWAIT.DB");
  EXPECT_EQ(contentOf(scratch_.path() / "d/OUT/NEW/DORVENP.INI"), "[Conversions]\r\nTo Ledvia=10/05/2016\r\n");
}

// On a terminal the bars are drawn on standard error, wiped before every line
// of standard output and gone when the run ends; standard output is the same.
TEST_F(ConvertCommandTest, ProgressBarIsDrawnOnATerminalOnly) {
  const Result plain = run({"--old", host("DATA"), "--new", host("PLAIN"), "--yes"});
  const Result drawn = run({"--old", host("DATA"), "--new", host("DRAWN"), "--yes"}, "", false, true);
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(drawn.out, plain.out);
  EXPECT_NE(drawn.err.find("\r\033[Koverall [######..............] 30%"), std::string::npos) << drawn.err;
  EXPECT_NE(drawn.err.find("overall [####################] 100%"), std::string::npos);
  EXPECT_EQ(drawn.err.substr(drawn.err.size() - 4), "\r\033[K");
}

TEST_F(ConvertCommandTest, QuestionsAreAnsweredNoUnlessAskedOnATerminal) {
  struct Case {
    const char* name;
    std::string input;
    bool terminal;
    int status;
    const char* answer;
  };
  const Case cases[] = {
      {"not a terminal", "y\n", false, 3, "No"},
      {"terminal, yes", "yes\n", true, 0, "Yes"},
      {"terminal, no", "n\n", true, 3, "No"},
      {"terminal, end of input", "", true, 3, "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scratch_.path() / "d/NEW");
    scratch_.file("d/NEW/MINE.DB", "mine");
    const Result result = run({"--old", host("DATA"), "--new", host("NEW")}, c.input, c.terminal);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.rfind(std::string(kDeleteQuestion) + c.answer + "\n", 0), 0u) << result.out;
    EXPECT_EQ(fs::exists(scratch_.path() / "d/NEW/MINE.DB"), c.status != 0);
    if (c.terminal) {
      EXPECT_NE(result.err.find("Are you sure ? [y/N] "), std::string::npos);
    }
  }
}

TEST_F(ConvertCommandTest, JsonSummaryIsTheLastLineAlsoWhenNoRunReconciled) {
  scratch_.file("d/NEW/MINE.DB", "mine");
  const Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--json"});
  EXPECT_EQ(result.status, kExitNoRun);
  const std::string last = "\n{\"reconciled\":false}\n";
  ASSERT_GE(result.out.size(), last.size());
  EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last) << result.out;
}

TEST_F(ConvertCommandTest, SecondConversionIsAskedAboutLineByLine) {
  ASSERT_EQ(run({"--old", host("DATA"), "--new", host("NEW"), "--yes"}).status, 0);
  const Result result = run({"--old", host("DATA"), "--new", host("NEW")});
  EXPECT_EQ(result.out,
            "Confirm: Data already converted on 10/05/2016\n"
            "Confirm: Are you sure you want to perform the conversion again ? No\n");
  EXPECT_EQ(result.status, 3);
}

TEST_F(ConvertCommandTest, NoRunExitsWithThreeAndSaysWhy) {
  scratch_.file("d/V4/APPRES.DB");
  scratch_.file("d/V4/APPCHGST.DB");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* output;  // the start of standard output
  };
  const Case cases[] = {
      {"old folder without version 2 data", {"--old", host("V4"), "--new", host("NEW"), "--yes"},
       "Message: Not all the data files are at D:\\V4\\\n"},
      {"old folder missing", {"--old", host("NOWHERE"), "--new", host("NEW"), "--yes"},
       "Message: Not all the data files are at D:\\NOWHERE\\\n"},
      {"target is the old folder", {"--old", host("DATA"), "--new", host("DATA"), "--yes"},
       "Message: The folder for the converted data must not be the folder of the old data or of the empty "
       "tables: D:\\DATA\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = run(c.args);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(fs::exists(scratch_.path() / "d/NOWHERE"));
  EXPECT_EQ(contentOf(scratch_.path() / "d/DATA/APPRES.DB"), "residents");
}

TEST_F(ConvertCommandTest, MissingTemplatesAndUnreadyTargetExitWithThree) {
  fs::remove(scratch_.path() / "c/CONV/EMPTYFILES/APPWAIT.DB");
  Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("Not converted: the target folder D:\\NEW\\ lacks appwait.db\n"), std::string::npos)
      << result.out;

  fs::remove_all(scratch_.path() / "c/CONV/EMPTYFILES");
  result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out,
            "Message: Folder must exist: C:\\CONV\\EMPTYFILES\\\n"
            "Message: Folder must exist: C:\\CONV\\EMPTYFILES\\\n");
}

TEST_F(ConvertCommandTest, ErrorEndingTheWorkGoesToStandardErrorWithOne) {
  scratch_.folder("d/NEW/DORVENP.INI");  // a settings file that cannot be read
  const Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("DORVENP.INI"), std::string::npos) << result.err;
}

TEST_F(ConvertCommandTest, UsageErrorsExitWithTwoAndTouchNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--old", host("DATA")},
      {"--new", host("NEW")},
      {"--old", host("DATA"), "--new"},
      {"--old", host("DATA"), "--new", host("NEW"), "--frobnicate"},
      {"--old", host("DATA"), "--new", host("NEW"), "--start", "2016-13-01"},
      {"--old", host("DATA"), "--new", host("NEW"), "--start", "2016-2-30"},
      {"--old", host("DATA"), "--new", host("NEW"), "--archive-before", "10/05/2016"},
      {"--old", host("DATA"), "--new", host("NEW"), "--ledger-from", "2015-02-29"},
      {"--old", host("DATA"), "--new", host("NEW"), "--debit", "weekly"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const Result result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: dorvenconv-cli convert"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(scratch_.path() / "d/NEW"));
}

TEST_F(ConvertCommandTest, HelpGoesToStandardOutput) {
  const Result result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("--archive-before"), std::string::npos);
}

// The built program, copied beside a template folder of its own, run over
// host folders the way a script runs it.
TEST(ConvertProgramTest, ConvertsWithTheTemplatesBesideTheProgram) {
  ScratchFolder scratch;
  const fs::path program = scratch.folder("bin") / "dorvenconv-cli";
  fs::copy_file(DORVENCONV_CLI, program);
  for (const char* table : {"appchg.db", "appchgst.db", "appwait.db"}) scratch.file(std::string("bin/EMPTYFILES/") + table);
  scratch.file("data/appres.db");
  // Every host folder is drive Z:, whatever the machine's own Wine set-up says.
  fs::create_directories(scratch.path() / "prefix/dosdevices");
  fs::create_directory_symlink("/", scratch.path() / "prefix/dosdevices/z:");

  const auto runProgram = [&](const std::string& arguments) {
    const std::string command = "cd '" + scratch.path().string() + "' && WINEPREFIX='" +
                                (scratch.path() / "prefix").string() + "' '" + program.string() + "' convert " +
                                arguments + " </dev/null >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contentOf(scratch.path() / "out.txt"),
                  contentOf(scratch.path() / "err.txt")};
  };

  const Result done = runProgram("--old data --new out/new --yes");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_EQ(done.err, "");  // no progress bar: standard error is no terminal
  EXPECT_NE(done.out.find("\nMessage: Finished converting.\n"), std::string::npos) << done.out;
  EXPECT_TRUE(fs::exists(scratch.path() / "out/new/appwait.db"));
  EXPECT_TRUE(fs::exists(scratch.path() / "out/new/DORVENP.INI"));

  const Result again = runProgram("--old data --new out/new");
  EXPECT_EQ(again.status, 3);
  EXPECT_NE(again.out.find("perform the conversion again ? No\n"), std::string::npos) << again.out;

  EXPECT_EQ(runProgram("--old data").status, 2);
}

}  // namespace
}  // namespace dorven::ui
