// A restructure and a pack of a keyed table with blobs and a secondary index,
// interrupted at every mutating step by a failure and by a crash: after
// recovery the table opens and is the old one or the new one, whole.

#include <gtest/gtest.h>

#include <functional>

#include "engine/FamilyCopy.h"
#include "engine/FamilyRewrite.h"
#include "engine/IndexCheck.h"
#include "engine/Restructure.h"
#include "engine/testing/RewriteTestTables.h"
#include "engine/SecondaryIndex.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using platform::FaultyStorage;
using platform::hostStorage;

using Operation = std::function<void(platform::Storage&, const fs::path&)>;

// What tells the table before from the table after: its files, its values
// and its blocks (a pack changes only the blocks).
struct Generation {
  std::vector<std::string> files;
  std::vector<Row> rows;
  std::uint16_t usedBlocks;
  bool operator==(const Generation&) const = default;
};

Generation generationOf(const fs::path& db) {
  return {familyFiles(hostStorage(), db.parent_path(), db.stem().string()), readRows(hostStorage(), db),
          TableReader(hostStorage(), db).header().usedBlocks};
}

void layTable(const fs::path& db) {
  makeKeyedTable(hostStorage(), db, 40);
  addEmptySecondaryIndex(hostStorage(), db, 3);
  rebuildSecondaryIndexes(hostStorage(), db);
}

void expectOldOrNewAtEveryStep(const Operation& operation, bool crash) {
  TempFolder folder;
  const fs::path db = folder.path() / "CUST.DB";
  layTable(db);
  const Generation old = generationOf(db);
  operation(hostStorage(), db);
  const Generation fresh = generationOf(db);
  ASSERT_FALSE(old == fresh) << "the operation must change the table to tell old from new";

  int newSeen = 0, oldSeen = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE((crash ? "crash at step " : "failure at step ") + std::to_string(step));
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
    layTable(db);
    FaultyStorage faulty(hostStorage());
    if (crash) faulty.crashAt(step);
    else faulty.failAt(step);
    bool finished = false;
    try {
      operation(faulty, db);
      finished = true;
    } catch (const platform::SimulatedCrash&) {
    } catch (const platform::IoError&) {
    }
    recoverFamily(hostStorage(), folder.path(), "CUST");
    const Generation now = generationOf(db);
    if (finished) {
      EXPECT_TRUE(now == fresh) << "a finished operation left the old table";
    }
    if (now == fresh) ++newSeen;
    else if (now == old) ++oldSeen;
    else ADD_FAILURE() << "neither the old table nor the new one";
    const std::vector<std::string> problems = checkTableFiles(hostStorage(), db);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    if (faulty.operations() < step) break;  // the operation ran whole before this step
  }
  EXPECT_GT(oldSeen, 10);
  EXPECT_GT(newSeen, 0);
}

// Qty becomes a long and a column is added: every record changes.
void restructure(platform::Storage& storage, const fs::path& db) {
  std::vector<NewField> fields = currentFields(TableReader(storage, db).header());
  fields[3].definition = {"Qty", FieldKind::Long, 4};
  fields.push_back(NewField{{"Extra", FieldKind::Short, 2}, std::nullopt});
  restructureTable(storage, db, fields);
}

void pack(platform::Storage& storage, const fs::path& db) { packTable(storage, db); }

TEST(RewriteCrashTest, RestructureStopsOldOrNewAtEveryFailure) { expectOldOrNewAtEveryStep(restructure, false); }
TEST(RewriteCrashTest, RestructureStopsOldOrNewAtEveryCrash) { expectOldOrNewAtEveryStep(restructure, true); }
TEST(RewriteCrashTest, PackStopsOldOrNewAtEveryFailure) { expectOldOrNewAtEveryStep(pack, false); }
TEST(RewriteCrashTest, PackStopsOldOrNewAtEveryCrash) { expectOldOrNewAtEveryStep(pack, true); }

}  // namespace
}  // namespace dorven::engine
