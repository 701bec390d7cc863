#include "engine/FamilyRewrite.h"

#include "engine/Errors.h"
#include "platform/testing/FaultyStorage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace dorven::engine {
namespace {

namespace fs = std::filesystem;
using platform::FaultyStorage;
using platform::IoError;
using platform::OpenMode;
using platform::SimulatedCrash;
using platform::Storage;

using Files = std::map<std::string, std::string>;  // name -> content

// CUST is rewritten: three files change, one index is dropped, a .VAL is
// added. CUSTOMER shares the prefix and must never be touched.
const Files kOld = {{"CUST.DB", "old table"},  {"CUST.MB", "old blobs"},
                    {"CUST.PX", "old index"},  {"CUST.X02", "old secondary"},
                    {"CUSTOMER.DB", "bystander"}, {"CUSTOMER.DB.dvold", "bystander's own backup"}};
const Files kStaged = {{"CUST.DB", "new table, longer than the old"},
                       {"CUST.MB", "new blobs"},
                       {"CUST.PX", "new index"},
                       {"CUST.VAL", "new checks"}};

Files newFamily() {
  Files files = kOld;
  files.erase("CUST.X02");
  for (const auto& [name, content] : kStaged) files[name] = content;
  return files;
}

std::string render(const Files& files) {
  std::string text;
  for (const auto& [name, content] : files) text += name + "=\"" + content + "\" ";
  return text;
}

class FamilyRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("family_rewrite_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    lay(kOld);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void lay(const Files& files) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& [name, content] : files) std::ofstream(folder_ / name, std::ios::binary) << content;
  }

  Files onDisk() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }

  // What a restructure does: writes the new files beside the old, then commits.
  void rewrite(Storage& storage) {
    FamilyRewrite rewrite(storage, folder_, "CUST");
    for (const auto& [name, content] : kStaged) {
      auto file = storage.openWrite(rewrite.stage(name), OpenMode::CreateOrTruncate);
      file->writeAt(0, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
    }
    rewrite.removeOnCommit("CUST.X02");
    rewrite.commit();
  }

  // What a rewrite of kOld killed at its step-th change leaves on disk;
  // nothing once the rewrite gets through before that step.
  std::optional<Files> stateAfterCrashAt(int step) {
    lay(kOld);
    FaultyStorage crashing(platform::hostStorage());
    crashing.crashAt(step);
    try {
      rewrite(crashing);
    } catch (const SimulatedCrash&) {
    }
    if (!crashing.crashed()) return std::nullopt;
    return onDisk();
  }

  fs::path folder_;
};

TEST_F(FamilyRewriteTest, CommitReplacesAddsAndRemovesFilesLeavingNoScratch) {
  rewrite(platform::hostStorage());
  EXPECT_EQ(render(onDisk()), render(newFamily()));
}

TEST_F(FamilyRewriteTest, WithoutCommitTheScratchGoesAndTheOldTableStays) {
  {
    FamilyRewrite rewrite(platform::hostStorage(), folder_, "CUST");
    platform::hostStorage().openWrite(rewrite.stage("CUST.DB"), OpenMode::CreateNew);
    rewrite.removeOnCommit("CUST.X02");
  }
  EXPECT_EQ(render(onDisk()), render(kOld));
}

TEST_F(FamilyRewriteTest, RefusesNamesOutsideTheFamily) {
  FamilyRewrite rewrite(platform::hostStorage(), folder_, "CUST");
  EXPECT_THROW(rewrite.stage("CUSTOMER.DB"), std::invalid_argument);
  EXPECT_THROW(rewrite.stage("../CUST.DB"), std::invalid_argument);
  EXPECT_THROW(rewrite.removeOnCommit("OTHER.PX"), std::invalid_argument);
}

// A crash at every mutating step in turn, the caller's own writes of the
// scratch files included: after recovery the family is the old one or the
// new one, and once a crash point gives the new one every later one does.
TEST_F(FamilyRewriteTest, ACrashAtAnyStepRecoversToTheOldOrTheNewTableWhole) {
  const std::string oldTable = render(kOld), newTable = render(newFamily());
  int oldOutcomes = 0, newOutcomes = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("crash at mutating step " + std::to_string(step));
    lay(kOld);
    FaultyStorage faulty(platform::hostStorage());
    faulty.crashAt(step);
    try {
      rewrite(faulty);
    } catch (const SimulatedCrash&) {
    }
    if (!faulty.crashed()) {
      EXPECT_EQ(render(onDisk()), newTable);
      break;
    }
    recoverFamily(platform::hostStorage(), folder_, "CUST");
    std::string outcome = render(onDisk());
    if (outcome == oldTable) {
      EXPECT_EQ(newOutcomes, 0) << "old table came back after a later crash point gave the new one";
      ++oldOutcomes;
    } else {
      ASSERT_EQ(outcome, newTable) << "a mix of old and new";
      ++newOutcomes;
    }
  }
  EXPECT_GT(oldOutcomes, 0);
  EXPECT_GT(newOutcomes, 0);
}

// Recovery itself crashing at every step, then running again in full, ends
// where an uninterrupted recovery ends.
TEST_F(FamilyRewriteTest, ACrashDuringRecoveryIsRecoveredTheSameWay) {
  for (int step = 1;; ++step) {
    const std::optional<Files> crashedAt = stateAfterCrashAt(step);
    if (!crashedAt) break;
    const Files& crashedState = *crashedAt;
    recoverFolder(platform::hostStorage(), folder_);
    const std::string expected = render(onDisk());

    for (int recoveryStep = 1;; ++recoveryStep) {
      SCOPED_TRACE("crash at step " + std::to_string(step) + ", then in recovery at step " +
                   std::to_string(recoveryStep));
      lay(crashedState);
      FaultyStorage faulty(platform::hostStorage());
      faulty.crashAt(recoveryStep);
      try {
        recoverFolder(faulty, folder_);
      } catch (const SimulatedCrash&) {
      }
      recoverFolder(platform::hostStorage(), folder_);
      ASSERT_EQ(render(onDisk()), expected);
      if (!faulty.crashed()) break;
    }
  }
}

// A disk error at every step in turn: the rewrite throws and the old table
// is in place at once, no recovery needed; or, when the error hits the
// deletion of the backups after the new table stands, commit succeeds and
// recovery clears the leftover.
TEST_F(FamilyRewriteTest, AFailureAtAnyStepThrowsAndLeavesTheOldTable) {
  int failures = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failure at mutating step " + std::to_string(step));
    lay(kOld);
    FaultyStorage faulty(platform::hostStorage());
    faulty.failAt(step);
    bool threw = false;
    try {
      rewrite(faulty);
    } catch (const IoError&) {
      threw = true;
    }
    if (faulty.operations() < step) break;
    if (threw) {
      ++failures;
      EXPECT_EQ(render(onDisk()), render(kOld));
    } else {
      recoverFamily(platform::hostStorage(), folder_, "CUST");
      EXPECT_EQ(render(onDisk()), render(newFamily()));
    }
  }
  EXPECT_GT(failures, 20);
}

// A disk error at every step, then a crash at every later step, while the
// rewrite undoes itself: recovery still gives the old or the new table whole.
TEST_F(FamilyRewriteTest, ACrashWhileUndoingAFailureStillRecoversToAWholeTable) {
  const std::string oldTable = render(kOld), newTable = render(newFamily());
  for (int failStep = 1;; ++failStep) {
    bool failureReached = true;
    for (int crashStep = failStep + 1;; ++crashStep) {
      SCOPED_TRACE("failure at step " + std::to_string(failStep) + ", crash at step " + std::to_string(crashStep));
      lay(kOld);
      FaultyStorage faulty(platform::hostStorage());
      faulty.failAt(failStep);
      faulty.crashAt(crashStep);
      try {
        rewrite(faulty);
      } catch (const IoError&) {
      } catch (const SimulatedCrash&) {
      }
      failureReached = faulty.operations() >= failStep;
      recoverFamily(platform::hostStorage(), folder_, "CUST");
      std::string outcome = render(onDisk());
      ASSERT_TRUE(outcome == oldTable || outcome == newTable) << "a mix: " << outcome;
      if (!faulty.crashed()) break;
    }
    if (!failureReached) break;
  }
}

TEST_F(FamilyRewriteTest, AFullDiskLeavesTheOldTable) {
  FaultyStorage faulty(platform::hostStorage());
  faulty.limitBytes(20);
  EXPECT_THROW(rewrite(faulty), IoError);
  EXPECT_EQ(render(onDisk()), render(kOld));
}

// Work files (the sorted runs of an index or a key change) that a crash left
// behind go with the table's recovery, as staged files do.
TEST_F(FamilyRewriteTest, AWorkFileLeftByACrashIsDeletedByRecovery) {
  const fs::path work = FamilyRewrite(platform::hostStorage(), folder_, "CUST").workFile("CUST.X02", "run1");
  EXPECT_EQ(work.filename(), "CUST.X02-run1.dvnew");
  std::ofstream(work, std::ios::binary) << "a sorted run";
  recoverFolder(platform::hostStorage(), folder_);
  Files expected = kOld;
  expected.erase("CUSTOMER.DB.dvold");  // the folder's recovery clears the bystander's leftover too
  EXPECT_EQ(render(onDisk()), render(expected));
}

TEST_F(FamilyRewriteTest, CommitRefusesWhileAnInterruptedRewriteAwaitsRecovery) {
  const std::string journal = "dorven family rewrite, stamped\nremove old=9:1 CUST.X02\nend\n";
  std::ofstream(folder_ / "CUST.dvjournal", std::ios::binary) << journal;
  Files before = onDisk();
  EXPECT_THROW(rewrite(platform::hostStorage()), IoError);
  EXPECT_EQ(render(onDisk()), render(before));
}

// A finished journal that cannot be read, or that records no stamps (as an
// earlier version wrote them), proves nothing: recovery names it and its
// leftovers and changes nothing. The stale "add" would delete the table.
TEST_F(FamilyRewriteTest, AJournalThatCannotProveItsFilesIsReportedAndChangesNothing) {
  const std::string stamp = stampText(stampOf(platform::hostStorage(), folder_ / "CUST.DB"));
  const std::string journals[] = {
      "something else\nend\n",
      "dorven family rewrite\nadd CUST.DB\nend\n",
      "dorven family rewrite\nreplace CUST.DB\nend\n",
      "dorven family rewrite, stamped\nreplace CUST.DB\nend\n",
      "dorven family rewrite, stamped\nadd old=" + stamp + " CUST.DB\nend\n",
      "dorven family rewrite, stamped\nswap old=" + stamp + " new=" + stamp + " CUST.DB\nend\n",
      "dorven family rewrite, stamped\nreplace old=" + stamp + " new=" + stamp + " ../CUST.DB\nend\n",
      "dorven family rewrite, stamped\nremove old=" + stamp + " CUSTOMER.DB\nend\n",
  };
  for (const std::string& text : journals) {
    SCOPED_TRACE(text);
    lay(kOld);
    std::ofstream(folder_ / "CUST.dvjournal", std::ios::binary) << text;
    std::ofstream(folder_ / "CUST.PX.dvnew", std::ios::binary) << "scratch";
    const Files before = onDisk();
    try {
      recoverFolder(platform::hostStorage(), folder_);
      ADD_FAILURE() << "no error";
    } catch (const UnprovenLeftoversError& e) {
      EXPECT_NE(std::string(e.what()).find("CUST.dvjournal: "), std::string::npos) << e.what();
      EXPECT_EQ(e.files(), (std::vector<std::string>{"CUST.dvjournal", "CUST.PX.dvnew"}));
    }
    EXPECT_EQ(render(onDisk()), render(before));
  }
}

// Every state a crash leaves under a finished journal, then changed as a
// restored copy or a later use of the table would change it: recovery puts
// nothing back and deletes nothing, not even another table's leftovers.
TEST_F(FamilyRewriteTest, AJournalWhoseFilesChangedSinceIsNotActedOn) {
  struct Change {
    const char* what;
    const char* file;
    bool remove;  // else a byte is appended
  };
  const Change changes[] = {
      {"the table's file changed", "CUST.DB", false},
      {"an added file changed", "CUST.VAL", false},
      {"a removed file back, changed", "CUST.X02", false},
      {"the backup changed", "CUST.DB.dvold", false},
      {"the scratch changed", "CUST.DB.dvnew", false},
      {"the backup gone", "CUST.DB.dvold", true},
      {"the backup of a removed file gone", "CUST.X02.dvold", true},
  };
  int statesTried = 0;
  for (int step = 1;; ++step) {
    const std::optional<Files> crashedAt = stateAfterCrashAt(step);
    if (!crashedAt) break;
    const Files& crashed = *crashedAt;
    if (!crashed.contains("CUST.dvjournal") || !crashed.at("CUST.dvjournal").ends_with("\nend\n")) continue;
    for (const Change& change : changes) {
      if (!crashed.contains(change.file)) continue;
      SCOPED_TRACE("crash at step " + std::to_string(step) + ", then " + change.what);
      lay(crashed);
      if (change.remove) {
        // Gone only where the old content is in no other place.
        const std::string table = std::string(change.file).substr(0, std::string(change.file).rfind('.'));
        if (crashed.contains(table) && crashed.at(table) == kOld.at(table)) continue;
        fs::remove(folder_ / change.file);
      } else {
        std::ofstream(folder_ / change.file, std::ios::binary | std::ios::app) << "+";
      }
      const Files before = onDisk();
      EXPECT_THROW(recoverFolder(platform::hostStorage(), folder_), UnprovenLeftoversError);
      EXPECT_EQ(render(onDisk()), render(before));
      ++statesTried;
    }
  }
  EXPECT_GT(statesTried, 10);
}

// Without a journal, a backup or scratch file is deleted only while the
// table's data file stands: otherwise it may be the only copy of the table.
TEST_F(FamilyRewriteTest, LeftoversOfATableWhoseDataFileIsMissingAreKept) {
  lay({{"CUST.DB.dvold", "the only copy"}, {"CUST.MB", "old blobs"}, {"CUST.PX.dvnew", "scratch"}});
  const Files before = onDisk();
  try {
    recoverFamily(platform::hostStorage(), folder_, "CUST");
    ADD_FAILURE() << "no error";
  } catch (const UnprovenLeftoversError& e) {
    EXPECT_NE(std::string(e.what()).find("CUST.DB is missing"), std::string::npos) << e.what();
    EXPECT_EQ(e.files(), (std::vector<std::string>{"CUST.DB.dvold", "CUST.PX.dvnew"}));
  }
  EXPECT_EQ(render(onDisk()), render(before));
}

}  // namespace
}  // namespace dorven::engine
