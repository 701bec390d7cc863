// The convert command: its output forms and exit status, called as a function
// over scratch drives with a fixed clock, and once as the built program with
// its template folder beside it.

#include "ui/cli/ConvertCommand.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/testing/FakeDialogs.h"
#include "app/testing/RunFaults.h"
#include "engine/TableReader.h"
#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/ForwardingStorage.h"
#include "platform/testing/ScratchFolder.h"
#include "platform/testing/SecondPath.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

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

// Drive C holds the program and the real version 4 templates, drive D a
// small sample version 2 folder; host folders given to the command lie below d.
class ConvertCommandTest : public ::testing::Test {
 protected:
  ConvertCommandTest()
      : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d")}}), clock_({{2016, 5, 10}, {14, 3, 27}}) {
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(),
                              scratch_.folder("c/CONV/EMPTYFILES"));
    sample::writeSampleFolder(scratch_.path() / "d/DATA", {.residents = 20, .seed = 2});
  }

  Result run(std::vector<std::string> args, const std::string& input = "", bool inIsTerminal = false,
             bool errIsTerminal = false) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const ConvertContext context{
        drives_, *storage_, clock_, "C:\\CONV\\dorvenconv-cli", in, inIsTerminal, errIsTerminal};
    const int status = runConvert(context, args, out, err);
    return {status, out.str(), err.str()};
  }

  std::string host(const char* relative) const { return (scratch_.path() / "d" / relative).string(); }

  ScratchFolder scratch_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
  // The command's files: the host's unless a test puts its own.
  platform::Storage* storage_ = &platform::hostStorage();
};

// The deletion question about the target folder, a drive path, before its
// answer; otherFiles is the line about the other files, if any.
std::string deleteQuestion(const std::string& folder, const std::string& otherFiles = "") {
  return "Confirm: Any existing files in the destination folder will be deleted\n"
         "Confirm: and replaced by new Dorvenhall files.\n"
         "Confirm: Folder: " +
         folder + "\n" + (otherFiles.empty() ? "" : "Confirm: " + otherFiles + "\n") + "Confirm: Are you sure ? ";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

int recordsIn(const fs::path& file) {
  engine::TableReader table(platform::hostStorage(), file);
  int count = 0;
  for (auto cursor = table.records(); cursor.next();) ++count;
  return count;
}

TEST_F(ConvertCommandTest, CompleteRunPrintsQuestionsLogAndMessages) {
  const std::string oldSettings = contentOf(scratch_.path() / "d/DATA/DORVENP.INI");
  const Result result = run({"--old", host("DATA"), "--new", host("OUT/NEW"), "--yes", "--debit", "end",
                             "--start", "2016-02-03", "--json"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  // The start, up to the first step that logs lines of its own.
  const std::string start = deleteQuestion("D:\\OUT\\NEW\\") + "Yes\n" +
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
                            "Started Building Items Table 14:03:27\n";
  ASSERT_EQ(result.out.substr(0, start.size()), start) << result.out;

  // The items table logs a line per item and pass; each is a started or
  // finished line at the clock's time, ending with the table's own.
  const std::vector<std::string> lines = linesOf(result.out.substr(start.size()));
  const auto itemsEnd = std::find(lines.begin(), lines.end(), "Finished Appitems 14:03:27");
  ASSERT_NE(itemsEnd, lines.end()) << result.out;
  ASSERT_NE(itemsEnd, lines.begin());
  EXPECT_EQ(lines.front(), "Started Item - UNIT_TYPE  14:03:27");
  static const std::regex kStepLine("(Started|Finished) .* 14:03:27");
  for (auto line = lines.begin(); line != itemsEnd; ++line) EXPECT_TRUE(std::regex_match(*line, kStepLine)) << *line;

  // From there on the steps, the reconciliation, the end and the summary.
  const std::vector<std::string> steps(itemsEnd, lines.end());
  const std::vector<std::string> fixedSteps = {
      "Finished Appitems 14:03:27",
      "Started Building Approoms Table 14:03:27",
      "Started Approoms 14:03:27",
      "Finished Approoms 14:03:27",
      "Started Building StdChg Table 14:03:27",
      "Started AppChgSt 14:03:27",
      "Finished AppChgSt 14:03:27",
      "Started Appres Arcres Tables 14:03:27",
      "Started Appres 14:03:27",
      "Finished Appres 14:03:27",
      "Started Building AppChg Table 14:03:27",
      "Started AppChg 14:03:27",
      "Finished AppChg 14:03:27",
      "Started Building Appacc Table 14:03:27",
      "Started appacc 14:03:27",
      "Finished appacc 14:03:27",
      "Started Copying Identical Tables 14:03:27",
      "Started Appwait 14:03:27",
      "Finished Appwait 14:03:27",
      "Started Appclose 14:03:27",
      "Finished Appclose 14:03:27",
      "Started Appinve 14:03:27",
      "Finished Appinve 14:03:27",
      "Started Applett 14:03:27",
      "Finished Applett 14:03:27",
      "Started Apppword 14:03:27",
      "Finished Apppword 14:03:27",
      "Started Appnok 14:03:27",
      "Finished Appnok 14:03:27",
      "Started Appfrom 14:03:27",
      "Finished Appfrom 14:03:27",
      "Started Appfwd 14:03:27",
      "Finished Appfwd 14:03:27",
      "Started Appbank 14:03:27",
      "Finished Appbank 14:03:27",
      "Started Reconciliation 14:03:27",
  };
  ASSERT_EQ(steps.size(), fixedSteps.size() + 6) << result.out;
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + fixedSteps.size()), fixedSteps);
  std::smatch passedOver;
  EXPECT_TRUE(std::regex_match(
      steps[fixedSteps.size()], passedOver,
      std::regex(R"(Finished Reconciliation: 19 of 19 tables balance; (\d+) rows passed over, each with its reason 14:03:27)")))
      << steps[fixedSteps.size()];
  const std::string amount = R"(-?\d+\.\d\d)";
  EXPECT_TRUE(std::regex_match(steps[fixedSteps.size() + 1],
                               std::regex("Finished Reconciliation of money: Amount of rent rows " + amount +
                                          ", Amount of other rows " + amount + ", CTax " + amount + ", Misc " +
                                          amount + ", Deposits " + amount + ", all in version 4 14:03:27")))
      << steps[fixedSteps.size() + 1];
  EXPECT_EQ(steps[fixedSteps.size() + 2], "Finished Reconciliation report: D:\\OUT\\NEW\\dorvenconv-report.txt 14:03:27");
  EXPECT_EQ(steps[fixedSteps.size() + 3], "Finished Converting 14:03:27");
  EXPECT_EQ(steps[fixedSteps.size() + 4], "Message: Finished converting.");

  // The summary is the last line: balanced, naming the host report, and
  // passing over as many rows as the log says.
  const std::string& json = steps.back();
  const fs::path report = scratch_.path() / "d/OUT/NEW/dorvenconv-report.txt";
  EXPECT_EQ(json.rfind("{\"reconciled\":true,\"balanced\":true,\"outcome\":\"balanced\",\"stepWarnings\":0,\"tables\":[", 0),
            0u)
      << json;
  const std::string jsonEnd =
      "\"notConverted\":[],\"skipped\":[],\"warnings\":[],\"report\":\"" + report.string() + "\"}";
  ASSERT_GE(json.size(), jsonEnd.size());
  EXPECT_EQ(json.substr(json.size() - jsonEnd.size()), jsonEnd) << json;
  EXPECT_EQ(result.out.back(), '\n');
  static const std::regex kPassedOver(R"("passedOver":(\d+))");
  int passedOverInJson = 0;
  for (std::sregex_iterator it(json.begin(), json.end(), kPassedOver), end; it != end; ++it)
    passedOverInJson += std::stoi((*it)[1]);
  if (passedOver.size() == 2) {
    EXPECT_EQ(std::to_string(passedOverInJson), passedOver[1].str());
  }
  EXPECT_TRUE(fs::exists(report));

  // The identical tables carry the old rows; the settings file keeps the old
  // settings and notes the conversion's day.
  const int waiting = recordsIn(scratch_.path() / "d/DATA/Appwait.DB");
  EXPECT_GT(waiting, 0);
  EXPECT_EQ(recordsIn(scratch_.path() / "d/OUT/NEW/Appwait.DB"), waiting);
  EXPECT_EQ(contentOf(scratch_.path() / "d/OUT/NEW/DORVENP.INI"),
            oldSettings + "[Conversions]\r\nTo Ledvia=10/05/2016\r\n");
}

// Only a run whose check balances exits 0 and is marked as converted. A run
// that goes through every step without balancing exits 4 with one line on
// standard error naming the report, shows no "Finished converting.", writes no
// mark, and its JSON summary names the outcome.
TEST_F(ConvertCommandTest, ARunThatDoesNotBalanceExitsWithFourAndIsNotMarked) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> options;
    int status;
    const char* warning;  // the start of the line on standard error; nullptr: none
    const char* json;     // in the summary
  };
  const fs::path old = scratch_.path() / "d/DATA";
  const fs::path templates = scratch_.path() / "c/CONV/EMPTYFILES";
  const Case cases[] = {
      {"balanced", [] {}, {}, 0, nullptr, "{\"reconciled\":true,\"balanced\":true,\"outcome\":\"balanced\","},
      {"a template holding a record", [&] { app::testing::putARecordInASideTemplate(templates); }, {}, 4,
       "Warning: Converted, but the check found differences: see ",
       "{\"reconciled\":true,\"balanced\":false,\"outcome\":\"differences\","},
      {"a folder where the check reads an archive table",
       [&] { app::testing::putAFolderNamedAsAnArchiveTable(old); }, {}, 4,
       "Warning: Converted, but the check could not be completed: ",
       "{\"reconciled\":false,\"balanced\":false,\"outcome\":\"checkNotCompleted\",\"error\":"},
      {"an archiving undone", [&] { app::testing::putANarrowLastArchiveTable(old); },
       {"--archive-before", "2016-05-01"}, 4,
       "Warning: Converted, but the archiving was undone and no resident was archived: see ",
       "{\"reconciled\":true,\"balanced\":true,\"outcome\":\"archivingUndone\","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& folder : {old, templates, scratch_.path() / "d/NEW"}) fs::remove_all(folder);
    fs::create_directories(templates);
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates);
    sample::writeSampleFolder(old, {.residents = 20, .seed = 2});
    c.arrange();
    std::vector<std::string> args = {"--old", host("DATA"), "--new", host("NEW"), "--yes", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    const Result result = run(args);

    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    const std::string report = (scratch_.path() / "d/NEW/dorvenconv-report.txt").string();
    EXPECT_TRUE(fs::exists(report));
    const std::string settings = contentOf(scratch_.path() / "d/NEW/DORVENP.INI");
    EXPECT_EQ(settings.find("To Ledvia") != std::string::npos, c.status == 0) << settings;
    EXPECT_EQ(settings.find("[Conversions]\r\nTo Ledvia=10/05/2016\r\n") != std::string::npos, c.status == 0);
    EXPECT_EQ(result.out.find("Message: Finished converting.\n") != std::string::npos, c.status == 0);
    if (c.warning == nullptr) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.err.rfind(c.warning, 0), 0u) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      const std::string reportNamed = report + "\n";
      ASSERT_GE(result.err.size(), reportNamed.size());
      EXPECT_EQ(result.err.substr(result.err.size() - reportNamed.size()), reportNamed) << result.err;
    }
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(c.json, 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("\"report\":\"" + report + "\""), std::string::npos) << lines.back();
  }
}

// On a terminal the bars are drawn on standard error, wiped before every line
// of standard output and gone when the run ends; standard output is the same.
TEST_F(ConvertCommandTest, ProgressBarIsDrawnOnATerminalOnly) {
  const Result plain = run({"--old", host("DATA"), "--new", host("PLAIN"), "--yes"});
  const Result drawn = run({"--old", host("DATA"), "--new", host("DRAWN"), "--yes"}, "", false, true);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(plain.err, "");
  // The outputs differ only in the target folder, named by the deletion
  // question and the report's line.
  std::string drawnOut = drawn.out;
  const std::string drawnFolder = "D:\\DRAWN\\";
  int replaced = 0;
  for (std::size_t at = drawnOut.find(drawnFolder); at != std::string::npos; at = drawnOut.find(drawnFolder, at)) {
    drawnOut.replace(at, drawnFolder.size(), "D:\\PLAIN\\");
    ++replaced;
  }
  EXPECT_EQ(replaced, 2);
  EXPECT_EQ(drawnOut, plain.out);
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
      {"terminal, Enter", "\n", true, 3, "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scratch_.path() / "d/NEW");
    scratch_.file("d/NEW/MINE.DB", "mine");
    const Result result = run({"--old", host("DATA"), "--new", host("NEW")}, c.input, c.terminal);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.rfind(deleteQuestion("D:\\NEW\\") + c.answer + "\n", 0), 0u) << result.out;
    EXPECT_EQ(fs::exists(scratch_.path() / "d/NEW/MINE.DB"), c.status != 0);
    if (c.terminal) {
      EXPECT_NE(result.err.find("Are you sure ? [y/N] "), std::string::npos);
    }
  }
}

// The prompt shows the default answer in capitals, and Enter gives it: Yes to
// converting again, No to emptying the target.
TEST_F(ConvertCommandTest, EnterOnATerminalGivesTheDefaultAnswerShownInCapitals) {
  ASSERT_EQ(run({"--old", host("DATA"), "--new", host("NEW"), "--yes"}).status, 0);
  scratch_.file("d/NEW/letter.doc", "dear resident");
  const auto before = platform::testing::folderContents(scratch_.path() / "d/NEW");
  const Result result = run({"--old", host("DATA"), "--new", host("NEW")}, "\n\n", true);
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("Are you sure you want to perform the conversion again ? [Y/n] "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("It also holds 1 other files: letter.doc\nAre you sure ? [y/N] "), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out,
            "Confirm: Data already converted on 10/05/2016\n"
            "Confirm: Are you sure you want to perform the conversion again ? Yes\n" +
                deleteQuestion("D:\\NEW\\", "It also holds 1 other files: letter.doc") + "No\n");
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "d/NEW"), before);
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
  const std::string residents = contentOf(scratch_.path() / "d/DATA/APPRES.DB");
  scratch_.file("d/V4/APPRES.DB");
  scratch_.file("d/V4/APPCHGST.DB");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string refusal;  // a message on standard output, an error on standard error
  };
  const Case cases[] = {
      {"old folder without version 2 data", {"--old", host("V4"), "--new", host("NEW"), "--yes"},
       "Not all the data files are at D:\\V4\\"},
      {"old folder missing", {"--old", host("NOWHERE"), "--new", host("NEW"), "--yes"},
       "Not all the data files are at D:\\NOWHERE\\"},
      {"target is the old folder", {"--old", host("DATA"), "--new", host("DATA"), "--yes"},
       "The folder for the converted data must not be the folder of the old data or of the empty "
       "tables: D:\\DATA\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = run(c.args);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "Message: " + c.refusal + "\n");
    EXPECT_EQ(result.err, "Error: " + c.refusal + "\n");
  }
  EXPECT_FALSE(fs::exists(scratch_.path() / "d/NOWHERE"));
  EXPECT_EQ(contentOf(scratch_.path() / "d/DATA/APPRES.DB"), residents);
}

// --new naming the old folder through a second path (a bind mount where the
// test runs as root, else a link), the program's folder, or a folder still to
// be created in the template folder: refused before anything is created, and
// the old folder and the program's stay byte for byte as they were.
TEST_F(ConvertCommandTest, TargetIsCheckedBeforeAnythingIsCreated) {
  const platform::testing::SecondPath mounted(scratch_.path() / "d/DATA", scratch_.path() / "d/MOUNTED");
  const auto oldBefore = platform::testing::folderContents(scratch_.path() / "d/DATA");
  const auto programBefore = platform::testing::folderContents(scratch_.path() / "c");
  struct Case {
    const char* name;
    std::string target;
    const char* shown;
  };
  const Case cases[] = {
      {"the old folder through a second path", host("MOUNTED"), "D:\\MOUNTED\\"},
      {"with a trailing separator", host("MOUNTED/"), "D:\\MOUNTED\\"},
      {"through a folder and ..", host("OUT/../MOUNTED"), "D:\\MOUNTED\\"},
      {"the program's folder", (scratch_.path() / "c/CONV").string(), "C:\\CONV\\"},
      {"a new folder in the template folder", (scratch_.path() / "c/CONV/EMPTYFILES/NEW/DEEPER").string(),
       "C:\\CONV\\EMPTYFILES\\NEW\\DEEPER\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = run({"--old", host("DATA"), "--new", c.target, "--yes"});
    const std::string refusal =
        std::string("The folder for the converted data must not be the folder of the old data or of the empty "
                    "tables: ") +
        c.shown + "\n";
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "Message: " + refusal);
    EXPECT_EQ(result.err, "Error: " + refusal);
  }
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "d/DATA"), oldBefore);
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "c"), programBefore);
  EXPECT_FALSE(fs::exists(scratch_.path() / "d/OUT"));
}

// Another program has the old ledger open so that nobody else may have it (a
// Windows share mode, which the storage here stands in for): no run, exit 3,
// and neither folder changed.
TEST_F(ConvertCommandTest, ALedgerHeldOpenByAnotherProgramExitsWithThreeAndChangesNothing) {
  struct HoldingLedger final : platform::testing::ForwardingStorage {
    bool heldOpenByAnother(const fs::path& file) override { return file.filename() == "APPACC.DB"; }
  } holding;
  storage_ = &holding;
  const auto oldBefore = platform::testing::folderContents(scratch_.path() / "d/DATA");
  const Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  const std::string refusal =
      "D:\\DATA\\APPACC.DB is in use by another program: please close down Dorvenhall on every computer (and any "
      "other program that has the file open), then try again";
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "LOG\nNot converted: " + refusal + "\nMessage: " + refusal + "\n");
  EXPECT_EQ(result.err, "Error: " + refusal + "\n");
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "d/DATA"), oldBefore);
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "d/NEW"));
}

// A target the user may not write to, or a folder to be created in one, is
// refused before anything is created: the probe goes into the nearest folder
// that exists.
TEST_F(ConvertCommandTest, ATargetTheUserMayNotWriteToExitsWithThreeBeforeAnythingIsCreated) {
  struct NoWriteInLocked final : platform::testing::ForwardingStorage {
    fs::path locked;
    std::unique_ptr<platform::WritableFile> openWrite(const fs::path& path, platform::OpenMode mode) override {
      if (path.parent_path() == locked) throw platform::IoError(path, "open for writing failed: Permission denied",
                                                                std::make_error_code(std::errc::permission_denied));
      return ForwardingStorage::openWrite(path, mode);
    }
  } noWrite;
  noWrite.locked = scratch_.folder("d/LOCKED");
  storage_ = &noWrite;
  const auto oldBefore = platform::testing::folderContents(scratch_.path() / "d/DATA");
  for (const char* target : {"LOCKED", "LOCKED/NEW/DEEPER"}) {
    SCOPED_TRACE(target);
    const Result result = run({"--old", host("DATA"), "--new", host(target), "--yes"});
    std::string shown = std::string("D:\\") + target + "\\";
    std::replace(shown.begin(), shown.end(), '/', '\\');
    const std::string refusal = "The folder " + shown +
                                " cannot be written to (creating a probe file failed: Permission denied): run the "
                                "conversion as administrator, or choose another folder for the converted data";
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "Message: " + refusal + "\n");
    EXPECT_EQ(result.err, "Error: " + refusal + "\n");
    EXPECT_TRUE(fs::is_empty(noWrite.locked));
  }
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "d/DATA"), oldBefore);
}

TEST_F(ConvertCommandTest, MissingTemplatesAndUnreadyTargetExitWithThree) {
  ASSERT_TRUE(fs::remove(scratch_.path() / "c/CONV/EMPTYFILES/Appwait.DB"));
  Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  const std::string notReady = "The target folder D:\\NEW\\ lacks appwait.db\n";
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("Not converted: the target folder D:\\NEW\\ lacks appwait.db\nMessage: " + notReady),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "Error: " + notReady);

  fs::remove_all(scratch_.path() / "c/CONV/EMPTYFILES");
  result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes"});
  EXPECT_EQ(result.status, 3);
  // Once at start-up, once when the click is refused: only the refusal is an error.
  EXPECT_EQ(result.out,
            "Message: Folder must exist: C:\\CONV\\EMPTYFILES\\\n"
            "LOG\n"
            "Not converted: Folder must exist: C:\\CONV\\EMPTYFILES\\\n"
            "Message: Folder must exist: C:\\CONV\\EMPTYFILES\\\n");
  EXPECT_EQ(result.err, "Error: Folder must exist: C:\\CONV\\EMPTYFILES\\\n");
}

// A start date in December 9999 has no month after it, which the run needs:
// refused as the window refuses it, before any question or change.
TEST_F(ConvertCommandTest, AStartDateWithoutAMonthAfterItIsRefusedBeforeAnyChange) {
  const auto oldBefore = platform::testing::folderContents(scratch_.path() / "d/DATA");
  const Result result = run({"--old", host("DATA"), "--new", host("NEW"), "--yes", "--start", "9999-12-01"});
  EXPECT_EQ(result.status, 3);
  const std::string refusal =
      "The date to start charging from, 01/12/9999, is too late: choose a date up to 30/11/9999";
  EXPECT_EQ(result.out, "LOG\nNot converted: " + refusal + "\nMessage: " + refusal + "\n");
  EXPECT_EQ(result.err, "Error: " + refusal + "\n");
  EXPECT_EQ(platform::testing::folderContents(scratch_.path() / "d/DATA"), oldBefore);
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "d/NEW"));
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
  templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), scratch.folder("bin/EMPTYFILES"));
  sample::writeSampleFolder(scratch.path() / "data", {.residents = 20, .seed = 2});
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
  EXPECT_NE(done.out.find("\nFinished Reconciliation: 19 of 19 tables balance; "), std::string::npos) << done.out;
  EXPECT_EQ(recordsIn(scratch.path() / "out/new/Appwait.DB"), recordsIn(scratch.path() / "data/Appwait.DB"));
  EXPECT_TRUE(fs::exists(scratch.path() / "out/new/DORVENP.INI"));
  EXPECT_TRUE(fs::exists(scratch.path() / "out/new/dorvenconv-report.txt"));

  const Result again = runProgram("--old data --new out/new");
  EXPECT_EQ(again.status, 3);
  EXPECT_NE(again.out.find("perform the conversion again ? No\n"), std::string::npos) << again.out;

  EXPECT_EQ(runProgram("--old data").status, 2);
}

}  // namespace
}  // namespace dorven::ui
