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

constexpr std::size_t kKeyBytes = 3;
constexpr std::size_t kEntrySize = kKeyBytes + sizeof(int);  // the key, then the number added

std::filesystem::path runPath(int n) { return "/s/T.X02-run" + std::to_string(n) + ".dvnew"; }

// Few distinct keys, so that equal keys cross run boundaries: each key byte
// one of four values on both sides of 0x80, then the number added.
std::vector<Entry> entries(int count, std::size_t keyBytes) {
  static constexpr std::uint8_t kByteValues[] = {0x00, 0x7F, 0x80, 0xFF};
  std::mt19937 random(5);
  std::vector<Entry> all;
  for (int i = 0; i < count; ++i) {
    Entry e(keyBytes + sizeof i, 0);
    // Mostly equal leading bytes: the order is often decided by the last ones.
    for (std::size_t b = 0; b < keyBytes; ++b)
      e[b] = kByteValues[b + 2 < keyBytes ? random() % 2 : random() % 4];
    std::memcpy(&e[keyBytes], &i, sizeof i);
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
  for (std::size_t keyBytes : {std::size_t{3}, std::size_t{8}, std::size_t{11}})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", key of " + std::to_string(keyBytes) + " bytes");
      MemoryStorage storage;
      const std::vector<Entry> input = entries(c.count, keyBytes);
      std::vector<Entry> expected = input;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](const Entry& a, const Entry& b) { return std::memcmp(a.data(), b.data(), keyBytes) < 0; });
      std::vector<Entry> output;
      EntrySorter sorter(storage, runPath, keyBytes + sizeof(int), keyBytes, c.memoryBytes);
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
    for (const Entry& e : entries(100, kKeyBytes)) sorter.add(e);
    ASSERT_FALSE(storage.files.empty());
  }
  EXPECT_TRUE(storage.files.empty());
}

}  // namespace
}  // namespace dorven::engine
