// Journals and plans that do not belong to the state of the old folder: left
// by an earlier version, by an older state of the folder (a copy put back),
// or with their files changed or gone since. The run acts on none of them:
// it refuses before any change, naming the leftovers, and every resident and
// ledger row is still there exactly once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/FileStamp.h"
#include "platform/Storage.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using testing::expectOldDataWhole;
using testing::Operation;
using testing::ProgramArea;
using testing::ProgramResult;

const char* const kConvert = "convert --old run/old --new run/new --yes --archive-before 2015-01-01";
const char* const kRefusal = "The old folder holds files left by an interrupted conversion that do not match their record: ";

std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = platform::testing::contentOf(entry.path());
  return files;
}

std::string stampOf(const fs::path& file) {
  return engine::stampText(engine::stampOf(platform::hostStorage(), file));
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class LeftoverSurvivalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
    area_.writeSample("pristine", 12, 3);
    // The same folder as it was in another state: other residents, another ledger.
    area_.writeSample("other", 9, 4);
  }

  fs::path old() const { return area_.path() / "run/old"; }
  fs::path other(const std::string& name) const { return area_.path() / "other" / name; }

  struct Case {
    const char* what;
    std::function<void()> leave;  // lays the leftovers in the old folder
    std::vector<std::string> named;  // files the refusal names
  };

  // Each case's leftovers refuse the run before any change: every file of
  // the old folder is as it was, the old data is whole, the user is told.
  void expectRefusedUntouched(const std::string& start, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      area_.copyFolder(start, "run/old");
      fs::remove_all(area_.path() / "run/new");
      c.leave();
      const auto before = filesOf(old());

      const ProgramResult refused = area_.run(kConvert);

      EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
      EXPECT_NE(refused.out.find(std::string("Not converted: ") + kRefusal), std::string::npos) << refused.out;
      for (const std::string& name : c.named) EXPECT_NE(refused.out.find(name), std::string::npos) << name << "\n" << refused.out;
      const auto after = filesOf(old());
      for (const auto& [name, content] : before) {
        if (!after.contains(name)) ADD_FAILURE() << name << " was deleted";
        else EXPECT_TRUE(after.at(name) == content) << name << " was changed";
      }
      expectOldDataWhole(area_.path() / "pristine", old(), c.what);
    }
  }

  ProgramArea area_;
};

// The rewrite journals of the ledger, and backups and copies whose table is
// gone. The first is the one that deleted the ledger: a journal of an
// earlier version saying that the rewrite added it.
TEST_F(LeftoverSurvivalTest, LeftoversThatProveNothingRefuseTheRunAndKeepTheLedger) {
  const std::vector<Case> cases = {
      {"a stale journal of an earlier version that added the ledger",
       [&] { write(old() / "APPACC.dvjournal", "dorven family rewrite\nadd APPACC.DB\nend\n"); },
       {"APPACC.dvjournal", "records no sizes and checksums"}},
      {"a stale journal that added another ledger",
       [&] {
         write(old() / "APPACC.dvjournal",
               "dorven family rewrite, stamped\nadd new=" + stampOf(other("APPACC.DB")) + " APPACC.DB\nend\n");
       },
       {"APPACC.dvjournal", "APPACC.DB is not the new file it records"}},
      {"a journal whose old ledger is kept but whose new one is not the ledger there",
       [&] {
         fs::copy_file(other("APPACC.DB"), old() / "APPACC.DB.dvold");
         write(old() / "APPACC.dvjournal", "dorven family rewrite, stamped\nreplace old=" + stampOf(other("APPACC.DB")) +
                                               " new=" + stampOf(other("APPRES.DB")) + " APPACC.DB\nend\n");
       },
       {"APPACC.dvjournal", "APPACC.DB.dvold", "APPACC.DB is neither the old nor the new file it records"}},
      {"a backup whose table is missing", [&] { fs::copy_file(other("APPROOMS.DB"), old() / "GONE.DB.dvold"); },
       {"GONE.DB.dvold", "the table's data file GONE.DB is missing"}},
      {"a copy without its plan whose table is missing",
       [&] { fs::copy_file(other("APPROOMS.DB"), old() / "GONE.DB.dvarc"); },
       {"GONE.DB.dvarc", "the data file of table GONE is missing"}},
  };
  expectRefusedUntouched("pristine", cases);
}

// The archive plan, where the run was killed just before the move stood:
// the residents are moved, the plan and the copies are still there.
TEST_F(LeftoverSurvivalTest, APlanWhoseCopiesAreNotTheRecordedOnesRefusesTheRun) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  area_.copyFolder("pristine", "run/old");
  const ProgramResult whole = area_.run(kConvert, "strace -f -qq -y -o trace.txt -e trace=unlink");
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  std::optional<Operation> planDeleted;
  for (const Operation& operation : testing::tracedOperations(area_.path() / "trace.txt", old().string() + "/"))
    if (operation.line.find("ARCHIVING.dvplan\"") != std::string::npos) planDeleted = operation;
  ASSERT_TRUE(planDeleted) << "the run deleted no archive plan";

  area_.copyFolder("pristine", "run/old");
  fs::remove_all(area_.path() / "run/new");
  const ProgramResult killed = area_.run(kConvert, "strace -f -qq -o /dev/null -e trace=unlink -e inject=unlink:signal=KILL:when=" +
                                                       std::to_string(planDeleted->invocation));
  ASSERT_EQ(killed.signal, 9) << killed.out << killed.err;
  ASSERT_TRUE(fs::exists(old() / "ARCHIVING.dvplan"));
  area_.copyFolder("run/old", "killed");

  const std::string plan = platform::testing::contentOf(old() / "ARCHIVING.dvplan");
  const std::vector<Case> cases = {
      {"a missing copy", [&] { fs::remove(old() / "APPRES.DB.dvarc"); },
       {"ARCHIVING.dvplan", "the copy APPRES.DB.dvarc it records is missing"}},
      {"a copy of another state of the folder",
       [&] { fs::copy_file(other("APPRES.DB"), old() / "APPRES.DB.dvarc", fs::copy_options::overwrite_existing); },
       {"ARCHIVING.dvplan", "APPRES.DB.dvarc is not the copy it records"}},
      {"a plan of an earlier version, without stamps",
       [&] {
         std::string unstamped;
         std::istringstream lines(plan);
         for (std::string line; std::getline(lines, line);) {
           if (line.starts_with("copied=")) line = "copied=" + line.substr(line.find(' ') + 1);
           unstamped += line + "\n";
         }
         write(old() / "ARCHIVING.dvplan", unstamped);
       },
       {"ARCHIVING.dvplan", "records no size and checksum of the copy of ARCRES01.DB"}},
  };
  expectRefusedUntouched("killed", cases);
}

}  // namespace
}  // namespace dorven::ui
