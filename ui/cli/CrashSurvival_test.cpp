// A conversion killed at any point must leave the user's old folder whole and
// let the next run finish the job. The built program runs under strace, which
// kills it on entering the N-th call of one file operation (write, pwrite64,
// ftruncate, fsync, rename, unlink); the points are spread over every such
// operation of an uninterrupted run that touches the old folder, and a few
// over the rest of the run (the target folder, the settings files).
//
// After each kill, the recovery that a run does before it touches the old
// folder puts back what was cut short (tried on a copy); then the old folder
// must hold the pristine data as OldDataCheck.h says, and a second run,
// meeting the crash's own leftovers, must succeed and leave both folders as
// an uninterrupted run does. The points include every swap of the ledger's
// files in the column changes at the start of a run, and the file
// operations of that second run's own recovery.
//
// A folder whose tables pxlib wrote gets its archive table's short .MB padded
// before the move appends to it; a run killed at each file operation of that
// padding leaves the old data whole, and the next run finishes the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ArchiveMove.h"
#include "engine/FamilyRewrite.h"
#include "platform/Storage.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"
#include "ui/cli/testing/PxlibFolder.h"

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
const char* const kTraced = "strace -f -qq -y -o trace.txt -e trace=";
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

std::string describe(const Operation& point) {
  return point.call + " #" + std::to_string(point.invocation) + (point.inOldFolder ? " (old folder)" : "");
}

ProgramResult runKilledAt(const ProgramArea& area, const Operation& point) {
  return area.run(kConvert, "strace -f -qq -o /dev/null -e trace=" + point.call + " -e inject=" + point.call +
                                ":signal=KILL:when=" + std::to_string(point.invocation));
}

// The renames and deletions of the ledger's files in the column changes that
// start a run: those before the archive move copies its tables aside.
std::vector<Operation> ledgerSwaps(const std::vector<Operation>& onOld) {
  std::vector<Operation> swaps;
  for (const Operation& operation : onOld) {
    if (operation.line.find(".dvarc") != std::string::npos) break;
    if ((operation.call == "rename" || operation.call == "unlink") &&
        testing::upperCase(operation.line).find("/APPACC.") != std::string::npos)
      swaps.push_back(operation);
  }
  return swaps;
}

// The operations of a run's recovery: those on the old folder before the run
// first writes there, since recovery only renames, deletes and syncs.
std::vector<Operation> recoveryOperations(const std::vector<Operation>& onOld) {
  std::vector<Operation> recovery;
  for (const Operation& operation : onOld) {
    if (operation.call == "write" || operation.call == "pwrite64" || operation.call == "ftruncate") break;
    recovery.push_back(operation);
  }
  return recovery;
}

// Recovers a copy of the killed run's old folder as a run's start does and
// checks the old data there, leaving the killed folder to the next run.
void expectWholeOnceRecovered(const ProgramArea& area, const std::string& where) {
  area.copyFolder("run/old", "recovered");
  const fs::path recovered = area.path() / "recovered";
  app::recoverArchiveMove(platform::hostStorage(), recovered);
  engine::recoverFolder(platform::hostStorage(), recovered);
  expectOldDataWhole(area.path() / "pristine", recovered, "killed at " + where);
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

// Kills a run at each point, from the pristine old folder and no target; the
// old data must be whole, and a second run must give the finished folders.
void expectEachKillRecoveredByASecondRun(const ProgramArea& area, const std::vector<Operation>& points,
                                         const std::string& label) {
  const fs::path old = area.path() / "run/old";
  for (const Operation& point : points) {
    const std::string where = label + describe(point);
    area.copyFolder("pristine", "run/old");
    fs::remove_all(area.path() / "run/new");
    const ProgramResult killed = runKilledAt(area, point);
    ASSERT_EQ(killed.signal, 9) << where << ": the run was not killed (status " << killed.status << ")\n"
                                << killed.out << killed.err;
    expectWholeOnceRecovered(area, where);

    const ProgramResult again = area.run(kConvert);
    ASSERT_EQ(again.status, 0) << where << "\n" << again.out << again.err;
    expectSameFolder(area.path() / "finished/old", old, where + ", old folder after the second run");
    expectSameFolder(area.path() / "finished/new", area.path() / "run/new", where + ", new folder after the second run");
    if (::testing::Test::HasFailure()) return;  // one point's failure tells; the rest would repeat it
  }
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
  const ProgramResult whole = area.run(kConvert, kTraced + testing::tracedCallSet());
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  ASSERT_NE(whole.out.find("Finished Archiving/Deleting"), std::string::npos) << "nobody was archived";
  area.copyFolder("run", "finished");

  const std::string oldFolder = (area.path() / "run/old/").string();
  std::vector<Operation> onOld, onOther;
  for (const Operation& operation : tracedOperations(area.path() / "trace.txt", oldFolder))
    (operation.inOldFolder ? onOld : onOther).push_back(operation);
  ASSERT_GE(onOld.size(), 40u) << "the run changed the old folder less than expected";
  std::vector<Operation> points = spread(onOld, kOldFolderPoints);
  const std::vector<Operation> swaps = ledgerSwaps(onOld);
  // The column changes are one rewrite of the ledger's family: its table and
  // index files put in place, the rewrite's own files removed.
  ASSERT_GE(swaps.size(), 4u) << "the column changes of the ledger moved fewer files than expected";
  for (const Operation& swap : swaps)
    if (std::none_of(points.begin(), points.end(), [&](const Operation& p) { return p.line == swap.line; }))
      points.push_back(swap);
  for (const Operation& operation : spread(onOther, kOtherPoints)) points.push_back(operation);

  expectEachKillRecoveredByASecondRun(area, points, "");
  if (::testing::Test::HasFailure()) return;
  const fs::path old = area.path() / "run/old";

  // A second run killed in its own recovery: of a rewrite of the ledger cut
  // short with its file moved aside, and of an archive move cut short just
  // before it stood. The third run finishes as an uninterrupted one.
  const auto planDeletion = std::find_if(onOld.begin(), onOld.end(), [](const Operation& operation) {
    return operation.call == "unlink" && operation.line.find("ARCHIVING.dvplan\"") != std::string::npos;
  });
  ASSERT_NE(planDeletion, onOld.end()) << "the run deleted no archive plan";
  const auto ledgerInPlace = std::find_if(swaps.begin(), swaps.end(), [](const Operation& operation) {
    return operation.call == "rename" && testing::upperCase(operation.line).find("APPACC.DB.DVNEW") != std::string::npos;
  });
  ASSERT_NE(ledgerInPlace, swaps.end()) << "no new ledger was put in place";
  for (const Operation& first : {*ledgerInPlace, *planDeletion}) {
    const std::string crash = describe(first);
    area.copyFolder("pristine", "run/old");
    fs::remove_all(area.path() / "run/new");
    ASSERT_EQ(runKilledAt(area, first).signal, 9) << crash;
    area.copyFolder("run/old", "crashed");
    fs::remove_all(area.path() / "run/new");
    const ProgramResult traced = area.run(kConvert, kTraced + testing::tracedCallSet());
    ASSERT_EQ(traced.status, 0) << crash << "\n" << traced.out << traced.err;
    std::vector<Operation> onOldAgain;
    for (const Operation& operation : tracedOperations(area.path() / "trace.txt", oldFolder))
      if (operation.inOldFolder) onOldAgain.push_back(operation);
    const std::vector<Operation> recovery = recoveryOperations(onOldAgain);
    ASSERT_GE(recovery.size(), 3u) << crash << ": the next run recovered nothing";

    for (const Operation& point : recovery) {
      const std::string where = crash + ", then in the recovery at " + describe(point);
      area.copyFolder("crashed", "run/old");
      fs::remove_all(area.path() / "run/new");
      ASSERT_EQ(runKilledAt(area, point).signal, 9) << where;
      expectWholeOnceRecovered(area, where);

      const ProgramResult again = area.run(kConvert);
      ASSERT_EQ(again.status, 0) << where << "\n" << again.out << again.err;
      expectSameFolder(area.path() / "finished/old", old, where + ", old folder after the third run");
      expectSameFolder(area.path() / "finished/new", area.path() / "run/new", where + ", new folder after the third run");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The padding's operations: from the first that names the archive table's
// padded copy to the deletion of the old .MB set aside by its swap.
std::vector<Operation> paddingOperations(const std::vector<Operation>& onOld) {
  std::vector<Operation> padding;
  for (const Operation& operation : onOld) {
    const std::string line = testing::upperCase(operation.line);
    if (padding.empty() && line.find("/ARCRES01.MB.DVNEW") == std::string::npos) continue;
    padding.push_back(operation);
    if (operation.call == "unlink" && line.find("/ARCRES01.MB.DVOLD") != std::string::npos) break;
  }
  return padding;
}

TEST(CrashSurvivalTest, KilledWhilePaddingAShortBlobFileTheOldDataSurvivesAndASecondRunFinishes) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
  ProgramArea area;
  area.writeSample("sample", 12, 3);
  testing::rewriteFolder(area.path() / "sample", area.path() / "pristine", testing::TableWriterKind::Pxlib);
  ASSERT_NE(fs::file_size(area.path() / "pristine/ARCRES01.MB") % 4096, 0u) << "pxlib's last block should be short";

  area.copyFolder("pristine", "run/old");
  const ProgramResult whole = area.run(kConvert, kTraced + testing::tracedCallSet());
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  ASSERT_NE(whole.out.find("Finished Archiving/Deleting"), std::string::npos) << "nobody was archived";
  area.copyFolder("run", "finished");
  std::vector<Operation> onOld;
  for (const Operation& operation : tracedOperations(area.path() / "trace.txt", (area.path() / "run/old/").string()))
    if (operation.inOldFolder) onOld.push_back(operation);
  const std::vector<Operation> padding = paddingOperations(onOld);
  ASSERT_GE(padding.size(), 8u) << "the archive table's .MB was not padded through a rewrite";
  // The old .MB is never written in place: the appends write to the file
  // that took its name when the padded copy was swapped in.
  const auto swapped = std::find_if(onOld.begin(), onOld.end(), [](const Operation& operation) {
    return operation.call == "rename" && testing::upperCase(operation.line).find("/ARCRES01.MB.DVNEW") != std::string::npos;
  });
  EXPECT_TRUE(std::none_of(onOld.begin(), swapped, [](const Operation& operation) {
    return (operation.call == "write" || operation.call == "pwrite64" || operation.call == "ftruncate") &&
           testing::upperCase(operation.line).find("/ARCRES01.MB>") != std::string::npos;
  })) << "the old .MB was written in place";

  expectEachKillRecoveredByASecondRun(area, padding, "padding, ");
}

}  // namespace
}  // namespace dorven::ui
