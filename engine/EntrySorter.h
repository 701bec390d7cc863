#pragma once
// Sorts fixed-size entries by their leading key bytes (compared as bytes),
// stably, in bounded memory: entries beyond the memory budget are sorted in
// runs written to scratch files, which are then merged. So building an index
// over millions of records holds a few megabytes, not every entry.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/Storage.h"

namespace dorven::engine {

class EntrySorter {
 public:
  inline static constexpr std::size_t kDefaultMemoryBytes = 16 * 1024 * 1024;

  // Run file n is `runPath(n)`, written and read through `storage`, removed
  // by finish() or the destructor.
  EntrySorter(platform::Storage& storage, std::function<std::filesystem::path(int)> runPath, std::size_t entrySize,
              std::size_t keyBytes, std::size_t memoryBytes = kDefaultMemoryBytes);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // REQUIRES: entry.size() == the entry size.
  void add(std::span<const std::uint8_t> entry);
  // Hands every entry to `out` in order: by key, equal keys in the order added.
  void finish(const std::function<void(std::span<const std::uint8_t>)>& out);

 private:
  void sortHeld();
  void writeRun();
  void removeRuns();

  platform::Storage& storage_;
  std::function<std::filesystem::path(int)> runPath_;
  std::size_t entrySize_;
  std::size_t keyBytes_;
  std::size_t entriesPerRun_;
  std::vector<std::uint8_t> held_;
  // The held entries in order: each by its first key bytes as a number (so
  // most comparisons read no entry) and its place in held_.
  struct Ordered {
    std::uint64_t head;
    std::uint32_t index;
  };
  std::vector<Ordered> order_;
  std::vector<std::filesystem::path> runs_;
};

}  // namespace dorven::engine
