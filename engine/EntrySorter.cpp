/*
 * Sorts fixed-size entries by their leading bytes within a memory budget. add() collects entries
 * in held_ and spills them through writeRun() when the budget is reached; finish() either emits
 * the held entries directly or merges the run files with a heap holding one entry per run.
 * sortHeld() orders indexes rather than moving the entries. Runs still listed in runs_ when the
 * sorter is destroyed are removed then.
 */
#include "engine/EntrySorter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <queue>

namespace dorven::engine {

namespace {
constexpr std::size_t kRunReadBytes = 64 * 1024;

// Reads one run back in large pieces.
class RunReader {
 public:
  // The buffer is a whole number of entries, at least one: with 7-byte entries it holds 9362 of
  // them, 65534 bytes. No entry is therefore split between two reads.
  RunReader(platform::Storage& storage, const std::filesystem::path& path, std::size_t entrySize)
      : file_(storage.openRead(path)), size_(file_->size()), entrySize_(entrySize),
        buffer_(std::max(entrySize, kRunReadBytes / entrySize * entrySize)) {}

  // The next entry, or nothing at the end of the run.
  const std::uint8_t* next() {
    if (at_ == filled_) {
      if (offset_ >= size_) return nullptr;
      filled_ = file_->readAt(offset_, buffer_) / entrySize_ * entrySize_;
      if (filled_ == 0) return nullptr;
      offset_ += filled_;
      at_ = 0;
    }
    const std::uint8_t* entry = buffer_.data() + at_;
    at_ += entrySize_;
    return entry;
  }

 private:
  std::unique_ptr<platform::ReadableFile> file_;
  std::uint64_t size_;
  std::size_t entrySize_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
};
}  // namespace

// The budget counts each entry together with its Ordered record. At least one entry per run is
// allowed, so a budget of 1 byte still works.
EntrySorter::EntrySorter(platform::Storage& storage, std::function<std::filesystem::path(int)> runPath,
                         std::size_t entrySize, std::size_t keyBytes, std::size_t memoryBytes)
    : storage_(storage), runPath_(std::move(runPath)), entrySize_(entrySize), keyBytes_(keyBytes),
      entriesPerRun_(std::max<std::size_t>(1, memoryBytes / (entrySize + sizeof(Ordered)))) {}

EntrySorter::~EntrySorter() {
  try {
    removeRuns();
  } catch (...) {
    // A run left behind is scratch that the next recovery of the folder deletes.
  }
}

void EntrySorter::add(std::span<const std::uint8_t> entry) {
  assert(entry.size() == entrySize_);
  // Spilling before the insert means a run is never empty and held_ stays within entriesPerRun_.
  if (held_.size() / entrySize_ == entriesPerRun_) writeRun();
  held_.insert(held_.end(), entry.begin(), entry.end());
}

void EntrySorter::sortHeld() {
  const std::size_t count = held_.size() / entrySize_;
  const std::uint8_t* base = held_.data();
  const std::size_t headBytes = std::min<std::size_t>(keyBytes_, 8);
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Big-endian, zeros after a shorter key: numbers order as the bytes do.
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) head = (head << 8) | (b < headBytes ? base[i * entrySize_ + b] : 0);
    order_[i] = Ordered{head, static_cast<std::uint32_t>(i)};
  }
  std::stable_sort(order_.begin(), order_.end(), [&](const Ordered& a, const Ordered& b) {
    // With keys of up to 8 bytes, equal heads mean equal keys, and the stable sort keeps their
    // order. An 11-byte key has its last 3 bytes compared.
    if (a.head != b.head) return a.head < b.head;
    return keyBytes_ > 8 &&
           std::memcmp(base + a.index * entrySize_ + 8, base + b.index * entrySize_ + 8, keyBytes_ - 8) < 0;
  });
}

void EntrySorter::writeRun() {
  sortHeld();
  const std::filesystem::path path = runPath_(static_cast<int>(runs_.size()) + 1);
  // Listed before the file is opened, so that a run whose writing fails is still removed;
  // removeRuns() checks for existence because the file may not have been created.
  runs_.push_back(path);
  auto file = storage_.openWrite(path, platform::OpenMode::CreateOrTruncate);
  std::vector<std::uint8_t> sorted(held_.size());
  for (std::size_t i = 0; i < order_.size(); ++i)
    std::memcpy(sorted.data() + i * entrySize_, held_.data() + order_[i].index * entrySize_, entrySize_);
  file->writeAt(0, sorted);
  held_.clear();
}

void EntrySorter::finish(const std::function<void(std::span<const std::uint8_t>)>& out) {
  if (runs_.empty()) {
    sortHeld();
    for (const Ordered& o : order_) out({held_.data() + o.index * entrySize_, entrySize_});
    held_.clear();
    return;
  }
  if (!held_.empty()) writeRun();
  held_.shrink_to_fit();
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  for (const auto& path : runs_) readers.emplace_back(storage_, path, entrySize_);
  // Equal keys come out of the earlier run first: runs hold the entries in the order added.
  struct Head {
    const std::uint8_t* entry;
    std::size_t run;
  };
  // priority_queue keeps the greatest element on top, so the comparison is reversed to bring up
  // the smallest key.
  auto after = [&](const Head& a, const Head& b) {
    const int c = std::memcmp(a.entry, b.entry, keyBytes_);
    return c != 0 ? c > 0 : a.run > b.run;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(after)> heads(after);
  for (std::size_t r = 0; r < readers.size(); ++r)
    if (const std::uint8_t* e = readers[r].next()) heads.push({e, r});
  while (!heads.empty()) {
    const Head head = heads.top();
    heads.pop();
    // The entry points into its reader's buffer, which next() may refill, so it must be handed out
    // before that reader advances.
    out({head.entry, entrySize_});
    if (const std::uint8_t* e = readers[head.run].next()) heads.push({e, head.run});
  }
  // Closes the run files before they are deleted.
  readers.clear();
  removeRuns();
}

void EntrySorter::removeRuns() {
  while (!runs_.empty()) {
    if (storage_.exists(runs_.back())) storage_.remove(runs_.back());
    runs_.pop_back();
  }
}

}  // namespace dorven::engine
