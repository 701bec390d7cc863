// A .MB whose last block another writer left short (pxlib's, here) is padded
// to whole blocks before anything is appended, through a crash-safe rewrite:
// the old file is never written, and an interruption at any file operation
// leaves the old file or the padded one, every value readable.

#include "engine/BlobPadding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/BlobFile.h"
#include "engine/FamilyCopy.h"
#include "engine/FamilyRewrite.h"
#include "engine/testing/RewriteTestTables.h"
#include "engine/TableCheck.h"
#include "platform/testing/MemoryStorage.h"
#include "engine/testing/PxlibWriter.h"
#include "platform/testing/FaultyStorage.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using Bytes = std::vector<std::uint8_t>;
using platform::hostStorage;

const std::vector<FieldDefinition> kFields = {
    {"Id", FieldKind::Long, 4}, {"Name", FieldKind::Alpha, 20}, {"Note", FieldKind::Memo, 20}};

// Notes in the record, in suballocated blocks and in blocks of their own; the
// last is long, so that the file ends inside a single-blob block.
Row rowOf(int id) {
  const std::size_t sizes[] = {6, 100 + static_cast<std::size_t>(id), 2100 + 37 * static_cast<std::size_t>(id)};
  return {std::int64_t{id}, "name " + std::to_string(id), longText(id, sizes[id % 3])};
}

std::vector<Row> rows(int from, int to) {
  std::vector<Row> result;
  for (int id = from; id <= to; ++id) result.push_back(rowOf(id));
  return result;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes padded(Bytes bytes) {
  bytes.resize((bytes.size() + kMbBlockSize - 1) / kMbBlockSize * kMbBlockSize, 0);
  return bytes;
}

// T.DB and T.MB as pxlib writes them, ids 1 to 8; returns the .MB's bytes.
Bytes writePxlibTable(const fs::path& folder) {
  testing::writeWithPxlib(folder / "T.DB", kFields, rows(1, 8), 1252);
  const Bytes mb = readFile(folder / "T.MB");
  EXPECT_NE(mb.size() % kMbBlockSize, 0u) << "pxlib's .MB should end with a short block";
  return mb;
}

TEST(BlobPaddingTest, AppendsToAShortBlobFileGoToAPaddedCopyAndNeverToTheOldFile) {
  TempFolder folder;
  const fs::path db = folder.path() / "T.DB", mb = folder.path() / "T.MB";
  const Bytes old = writePxlibTable(folder.path());
  ASSERT_EQ(readRows(hostStorage(), db), rows(1, 8));
  std::ifstream oldFile(mb, std::ios::binary);  // the old file itself, whatever takes its name

  {
    TableWriter writer(hostStorage(), db);
    EXPECT_EQ(readFile(mb), old) << "opening a writer must not change the file";
    for (const Row& row : rows(9, 11)) writer.append(row);
    writer.close();
  }

  const Bytes now = readFile(mb);
  EXPECT_EQ(now.size() % kMbBlockSize, 0u);
  ASSERT_GE(now.size(), padded(old).size());
  // The header block changes only in its free-space table, from 0x38 on.
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + 0x38, now.begin())) << "the header changed";
  EXPECT_TRUE(std::equal(old.begin() + kMbBlockSize, old.end(), now.begin() + kMbBlockSize)) << "the old blocks changed";
  EXPECT_TRUE(std::all_of(now.begin() + static_cast<std::ptrdiff_t>(old.size()),
                          now.begin() + static_cast<std::ptrdiff_t>(padded(old).size()), [](auto b) { return b == 0; }))
      << "the short block is not padded with zeros";
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(oldFile), {}), old) << "the old file was written in place";
  EXPECT_EQ(readRows(hostStorage(), db), rows(1, 11));
  EXPECT_NO_THROW(checkTableStructure(hostStorage(), db));
  EXPECT_EQ(familyFiles(hostStorage(), folder.path(), "T"), (std::vector<std::string>{"T.DB", "T.MB"}));
  std::vector<std::string> leftovers;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().find(".dv") != std::string::npos) leftovers.push_back(entry.path().string());
  EXPECT_TRUE(leftovers.empty()) << ::testing::PrintToString(leftovers);

  EXPECT_FALSE(padLastBlobBlock(hostStorage(), mb)) << "a whole file is padded again";
  EXPECT_EQ(readFile(mb), now);
}

TEST(BlobPaddingTest, APaddingInterruptedAtAnyFileOperationLeavesTheOldFileOrThePaddedOne) {
  TempFolder folder;
  const fs::path db = folder.path() / "T.DB", mb = folder.path() / "T.MB";
  for (const bool crash : {true, false}) {
    int oldSeen = 0, paddedSeen = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE((crash ? "crash at step " : "failure at step ") + std::to_string(step));
      for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
      const Bytes old = writePxlibTable(folder.path());
      platform::FaultyStorage faulty(hostStorage());
      if (crash) faulty.crashAt(step);
      else faulty.failAt(step);
      bool finished = false;
      try {
        padLastBlobBlock(faulty, mb);
        finished = true;
      } catch (const platform::SimulatedCrash&) {
      } catch (const platform::IoError&) {
      }
      recoverFamily(hostStorage(), folder.path(), "T");
      const Bytes now = readFile(mb);
      if (now == old) ++oldSeen;
      else if (now == padded(old)) ++paddedSeen;
      else ADD_FAILURE() << "neither the old .MB nor the padded one (" << now.size() << " bytes)";
      if (finished) {
        EXPECT_EQ(now, padded(old));
      }
      EXPECT_EQ(readRows(hostStorage(), db), rows(1, 8));
      EXPECT_NO_THROW(checkTableStructure(hostStorage(), db));
      EXPECT_EQ(familyFiles(hostStorage(), folder.path(), "T"), (std::vector<std::string>{"T.DB", "T.MB"}));
      if (faulty.operations() < step || ::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(paddedSeen, 0);
  }
}

// The end of the last block, as its header declares it: a block of several
// units cut short must not have the next appended block start inside it.
TEST(BlobPaddingTest, TheWholeSizeIsTheEndOfTheLastBlockItsHeadersDeclare) {
  struct Case {
    const char* what;
    std::uint8_t lastType;
    std::uint16_t lastUnits;
    std::size_t size;
    std::uint64_t whole;
  };
  const Case cases[] = {
      {"whole blocks", 3, 1, 3 * kMbBlockSize, 3 * kMbBlockSize},
      {"a suballocated block cut short", 3, 1, 2 * kMbBlockSize + 700, 3 * kMbBlockSize},
      {"a single blob of two units ending in its second", 2, 2, 3 * kMbBlockSize + 10, 4 * kMbBlockSize},
      {"a free run of three units cut in its first", 4, 3, 2 * kMbBlockSize + 3, 5 * kMbBlockSize},
      {"a block of no known type", 9, 3, 2 * kMbBlockSize + 3, 3 * kMbBlockSize},
      {"a block declaring no units", 2, 0, 2 * kMbBlockSize + 3, 3 * kMbBlockSize},
  };
  for (const Case& c : cases) {
    Bytes bytes(c.size, 0);
    bytes[1] = 1;  // the header block
    bytes[kMbBlockSize] = 3;  // one suballocated block, then the last one
    bytes[kMbBlockSize + 1] = 1;
    bytes[2 * kMbBlockSize] = c.lastType;
    codec::putU16(&bytes[2 * kMbBlockSize + 1], c.lastUnits);
    platform::testing::MemoryStorage storage;
    storage.put("/t/x.mb", bytes);
    EXPECT_EQ(wholeBlobFileSize(*storage.openRead("/t/x.mb"), c.size), c.whole) << c.what;
  }
}

}  // namespace
}  // namespace dorven::engine
