// A conversion killed at any point must leave the user's old folder whole and
// let the next run finish the job. The built program runs under strace, which
// kills it on entering the N-th call of one file operation (write, pwrite64,
// ftruncate, fsync, rename, unlink); the points are spread over every such
// operation of an uninterrupted run that touches the old folder, and a few
// over the rest of the run (the target folder, the settings files).
//
// After each kill, the recovery that a run does before it touches the old
// folder puts back what was cut short; then the old folder must hold the
// pristine data as OldDataCheck.h says, and a second run must succeed and
// leave both folders as an uninterrupted run does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/FamilyRewrite.h"
#include "platform/Storage.h"
#include "steps/ArchiveMove.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using testing::expectOldDataWhole;
using testing::ProgramArea;
using testing::Operation;
using testing::ProgramResult;
using testing::straceWorks;
using testing::tracedOperations;

const char* const kConvert = "convert --old run/old --new run/new --yes --archive-before 2015-01-01";
constexpr std::size_t kOldFolderPoints = 34;
constexpr std::size_t kOtherPoints = 10;

// `count` operations spread evenly over `from`, first and last included.
std::vector<Operation> spread(const std::vector<Operation>& from, std::size_t count) {
  if (from.size() <= count) return from;
  std::vector<Operation> chosen;
  for (std::size_t i = 0; i < count; ++i) chosen.push_back(from[i * (from.size() - 1) / (count - 1)]);
  return chosen;
}

// The files of a folder by name, with the time of the last header write
// (bytes 0x60 to 0x63 of a table or index header) blanked: it is the clock,
// not the data. The report's "Made:" line is the clock too. The settings
// file's "Archived up to" entry is left out: a run killed after the archive
// move stood but before the entry was written leaves nobody to archive for
// the second run, which then writes no entry (the target keeps the old one).
std::map<std::string, std::string> folderContent(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::string content = platform::testing::contentOf(entry.path());
    const std::string extension = testing::upperCase(fs::path(name).extension().string());
    const bool hasTableHeader = extension == ".DB" || extension == ".PX" || extension.starts_with(".X") ||
                                extension.starts_with(".Y");
    if (hasTableHeader && content.size() >= 0x64) content.replace(0x60, 4, 4, '\0');
    const auto dropLine = [&content](const std::string& start) {
      const std::size_t at = content.find(start);
      if (at != std::string::npos) content.erase(at, content.find('\n', at) - at);
    };
    if (name == "dorvenconv-report.txt") dropLine("Made: ");
    if (name == "DORVENP.INI") dropLine("Archived up to=");
    files[name] = content;
  }
  return files;
}

void expectSameFolder(const fs::path& expected, const fs::path& actual, const std::string& what) {
  const auto want = folderContent(expected);
  const auto got = folderContent(actual);
  std::vector<std::string> wantNames, gotNames;
  for (const auto& [name, content] : want) wantNames.push_back(name);
  for (const auto& [name, content] : got) gotNames.push_back(name);
  ASSERT_EQ(gotNames, wantNames) << what;
  for (const auto& [name, content] : want) EXPECT_TRUE(got.at(name) == content) << what << ": " << name << " differs";
}

TEST(CrashSurvivalTest, KilledAtAnyFileOperationTheOldDataSurvivesAndASecondRunFinishes) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
  ProgramArea area;
  // Seed 3: unkeyed tables and an archive table ARCRES01 that the move appends to.
  area.writeSample("pristine", 12, 3);

  // The uninterrupted run, traced: what a finished run leaves, and the
  // operations to kill at. The paths are the same in every run, so the
  // counts of each call are too.
  area.copyFolder("pristine", "run/old");
  const ProgramResult whole = area.run(kConvert, "strace -f -qq -y -o trace.txt -e trace=" + testing::tracedCallSet());
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  ASSERT_NE(whole.out.find("Finished Archiving/Deleting"), std::string::npos) << "nobody was archived";
  area.copyFolder("run", "finished");

  const std::string oldFolder = (area.path() / "run/old/").string();
  std::vector<Operation> onOld, onOther;
  for (const Operation& operation : tracedOperations(area.path() / "trace.txt", oldFolder))
    (operation.inOldFolder ? onOld : onOther).push_back(operation);
  ASSERT_GE(onOld.size(), 40u) << "the run changed the old folder less than expected";
  std::vector<Operation> points = spread(onOld, kOldFolderPoints);
  for (const Operation& operation : spread(onOther, kOtherPoints)) points.push_back(operation);

  for (const Operation& point : points) {
    const std::string where = point.call + " #" + std::to_string(point.invocation) +
                              (point.inOldFolder ? " (old folder)" : "");
    area.copyFolder("pristine", "run/old");
    fs::remove_all(area.path() / "run/new");
    const ProgramResult killed = area.run(
        kConvert, "strace -f -qq -o /dev/null -e trace=" + point.call + " -e inject=" + point.call +
                      ":signal=KILL:when=" + std::to_string(point.invocation));
    ASSERT_EQ(killed.signal, 9) << where << ": the run was not killed (status " << killed.status << ")\n"
                                << killed.out << killed.err;

    // What a run does first, before it reads or writes the old folder.
    const fs::path old = area.path() / "run/old";
    steps::recoverArchiveMove(platform::hostStorage(), old);
    engine::recoverFolder(platform::hostStorage(), old);
    expectOldDataWhole(area.path() / "pristine", old, "killed at " + where);

    const ProgramResult again = area.run(kConvert);
    ASSERT_EQ(again.status, 0) << where << "\n" << again.out << again.err;
    expectSameFolder(area.path() / "finished/old", old, where + ", old folder after the second run");
    expectSameFolder(area.path() / "finished/new", area.path() / "run/new", where + ", new folder after the second run");
    if (::testing::Test::HasFailure()) break;  // one point's failure tells; the rest would repeat it
  }
}

}  // namespace
}  // namespace dorven::ui
