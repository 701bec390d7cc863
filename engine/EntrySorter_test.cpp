// Sorting index entries in bounded memory: the result equals a stable sort
// whether everything fits or the entries go through scratch runs, and no run
// file outlives the sorter.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/EntrySorter.h"
#include "engine/FamilyRewrite.h"
#include "engine/testdoubles/MemoryStorage.h"
#include "platform/Storage.h"

namespace dorven::engine {
namespace {

using testdoubles::MemoryStorage;
using Entry = std::vector<std::uint8_t>;

constexpr std::size_t kEntrySize = 8;  // 3 key bytes, then the number added
constexpr std::size_t kKeyBytes = 3;

std::filesystem::path runPath(int n) { return "/s/T.X02-run" + std::to_string(n) + ".dvnew"; }

// Few distinct keys, so that equal keys cross run boundaries.
std::vector<Entry> entries(int count) {
  std::mt19937 random(5);
  std::vector<Entry> all;
  for (int i = 0; i < count; ++i) {
    Entry e(kEntrySize, 0);
    e[0] = static_cast<std::uint8_t>(random() % 3);
    e[1] = static_cast<std::uint8_t>(random() % 256);
    e[2] = static_cast<std::uint8_t>(random() % 2 == 0 ? 0 : 0xFF);
    std::memcpy(&e[4], &i, sizeof i);
    all.push_back(e);
  }
  return all;
}

TEST(EntrySorterTest, SortsStablyInMemoryAndThroughRuns) {
  struct Case {
    const char* what;
    int count;
    std::size_t memoryBytes;
    bool runsExpected;
  };
  const Case cases[] = {
      {"nothing", 0, 1024, false},
      {"fits in memory", 500, 1 << 20, false},
      {"one entry per run", 40, 1, true},
      {"many runs", 20000, 4096, true},
      {"last run short", 1001, 120, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    const std::vector<Entry> input = entries(c.count);
    std::vector<Entry> expected = input;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Entry& a, const Entry& b) { return std::memcmp(a.data(), b.data(), kKeyBytes) < 0; });
    std::vector<Entry> output;
    EntrySorter sorter(storage, runPath, kEntrySize, kKeyBytes, c.memoryBytes);
    for (const Entry& e : input) sorter.add(e);
    EXPECT_EQ(storage.files.empty(), !c.runsExpected);
    sorter.finish([&](std::span<const std::uint8_t> e) { output.emplace_back(e.begin(), e.end()); });
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(storage.files.empty()) << "runs removed";
  }
}

TEST(EntrySorterTest, AnAbandonedSortRemovesItsRuns) {
  MemoryStorage storage;
  {
    EntrySorter sorter(storage, runPath, kEntrySize, kKeyBytes, 64);
    for (const Entry& e : entries(100)) sorter.add(e);
    ASSERT_FALSE(storage.files.empty());
  }
  EXPECT_TRUE(storage.files.empty());
}

// Should a crash leave a run behind, it is scratch of its table's rewrite.
TEST(EntrySorterTest, ARunLeftByACrashIsDeletedByTheTablesRecovery) {
  const auto folder = std::filesystem::temp_directory_path() / ("dorven_sorter_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto run = folder / "LEDGER.X02-run1.dvnew";
  const auto table = folder / "LEDGER.DB";
  for (const auto& path : {run, table}) platform::hostStorage().openWrite(path, platform::OpenMode::CreateNew);
  recoverFolder(platform::hostStorage(), folder);
  EXPECT_FALSE(std::filesystem::exists(run));
  EXPECT_TRUE(std::filesystem::exists(table));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorven::engine
