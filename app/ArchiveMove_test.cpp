// The archive move on a storage of the test's own: a disk error at any step
// of recording the move, changing the tables or undoing the move leaves,
// once the folder is recovered, both tables as they were and nothing else.

#include "app/ArchiveMove.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::MemoryStorage;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

const fs::path kFolder = "/memory/old";

Files contentOf(const MemoryStorage& storage) {
  Files files;
  for (const auto& [name, bytes] : storage.files) files[name] = *bytes;
  return files;
}

MemoryStorage storageHolding(const Files& files) {
  MemoryStorage storage;
  for (const auto& [name, bytes] : files) storage.put(name, bytes);
  return storage;
}

// A residents table with a memo (.DB, .MB, .PX) and an empty archive table.
Files laidTables() {
  MemoryStorage storage;
  engine::TableDefinition residents;
  residents.fields = {{"KeyNo", engine::FieldKind::Long, 4}, {"Notes", engine::FieldKind::Memo, 20}};
  residents.keyFields = 1;
  engine::createTable(storage, kFolder / "APPRES.DB", residents);
  engine::TableWriter writer(storage, kFolder / "APPRES.DB");
  for (std::int64_t key = 1; key <= 20; ++key) writer.append({key, std::string(static_cast<std::size_t>(key) * 40, 'n')});
  writer.close();
  engine::TableDefinition archive;
  archive.fields = {{"KeyNo", engine::FieldKind::Long, 4}, {"Notes", engine::FieldKind::Memo, 20}};
  engine::createTable(storage, kFolder / "ARCRES01.DB", archive);
  return contentOf(storage);
}

// Records the move, writes over the residents table as the move's own
// writes would, and undoes the move.
void moveAndUndo(platform::Storage& storage) {
  ArchiveMove move(storage, kFolder, ArchivePlan{"ARCRES01.DB", true, "APPRES.DB", {"3", "5"}});
  const std::vector<std::uint8_t> changed(64, 0xEE);
  storage.openWrite(kFolder / "APPRES.DB", platform::OpenMode::Existing)->writeAt(0, changed);
  move.undo();
}

TEST(ArchiveMoveStorageTest, TheMoveCopiesTheTablesAsideInTheStorageItIsGiven) {
  const Files before = laidTables();
  MemoryStorage storage = storageHolding(before);
  ArchiveMove move(storage, kFolder, ArchivePlan{"ARCRES01.DB", true, "APPRES.DB", {"3"}});
  for (const char* name : {"APPRES.DB", "APPRES.MB", "APPRES.PX", "ARCRES01.DB"})
    EXPECT_TRUE(storage.exists(kFolder / (std::string(name) + ".dvarc"))) << name;
  EXPECT_TRUE(storage.exists(kFolder / kArchivePlanFile));
  move.commit();
  EXPECT_EQ(contentOf(storage), before);
}

TEST(ArchiveMoveStorageTest, AFailureAtAnyStepIsRecoveredToTheTablesAsTheyWere) {
  const Files before = laidTables();
  {
    MemoryStorage storage = storageHolding(before);
    moveAndUndo(storage);
    ASSERT_EQ(contentOf(storage), before);
  }
  int failures = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing operation " + std::to_string(step));
    MemoryStorage storage = storageHolding(before);
    platform::FaultyStorage faulty(storage);
    faulty.failAt(step);
    try {
      moveAndUndo(faulty);
    } catch (const platform::IoError&) {
      ++failures;
      recoverArchiveMove(storage, kFolder);
      EXPECT_EQ(contentOf(storage), before);
      continue;
    }
    EXPECT_EQ(contentOf(storage), before);
    EXPECT_LT(faulty.operations(), step);
    break;
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace dorven::app
