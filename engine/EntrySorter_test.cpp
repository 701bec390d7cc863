// Sorting index entries in bounded memory: the result equals a stable sort
// whether everything fits or the entries go through scratch runs, and no run
// file outlives the sorter. (A run a crash leaves is the rewrite's work file:
// FamilyRewrite_test.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/EntrySorter.h"
#include "platform/testing/MemoryStorage.h"

namespace dorven::engine {
namespace {

using platform::testing::MemoryStorage;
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

}  // namespace
}  // namespace dorven::engine
