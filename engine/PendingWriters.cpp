/*
 * Keeps one process-wide list that pairs a file key with a writer, guarded by a mutex. Opening
 * code looks up its file here and flushes the writers it finds, and a flush removes its own writer
 * again.
 */
#include "engine/PendingWriters.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/TableWriter.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

// The writers holding changes not yet in their files, with the key of the file.
struct PendingWriters {
  std::mutex mutex;
  // Raw pointers, not owned: a writer has to be removed before it is destroyed.
  std::vector<std::pair<std::string, TableWriter*>> writers;
};

PendingWriters& pendingWriters() {
  static PendingWriters pending;
  return pending;
}

// The comparison is of text alone: "/T/./A.DB" and "/t/a.db" share a key, a relative and an
// absolute path do not.
std::string pendingKey(const std::filesystem::path& file) {
  return platform::lowerAscii(file.lexically_normal().string());
}

}  // namespace

void addPendingWriter(const std::filesystem::path& file, TableWriter& writer) {
  PendingWriters& pending = pendingWriters();
  std::lock_guard lock(pending.mutex);
  pending.writers.emplace_back(pendingKey(file), &writer);
}

void removePendingWriter(const TableWriter& writer) {
  PendingWriters& pending = pendingWriters();
  std::lock_guard lock(pending.mutex);
  std::erase_if(pending.writers, [&writer](const auto& entry) { return entry.second == &writer; });
}

void flushPendingWrites(const std::filesystem::path& file) {
  PendingWriters& pending = pendingWriters();
  std::vector<TableWriter*> writers;
  {
    std::lock_guard lock(pending.mutex);
    // With nothing pending, the key is not even built.
    if (pending.writers.empty()) return;
    const std::string key = pendingKey(file);
    for (const auto& [name, writer] : pending.writers)
      if (name == key) writers.push_back(writer);
  }
  // Outside the lock: a flush takes its writer off the list.
  for (TableWriter* writer : writers) writer->flush();
}

}  // namespace dorven::engine
