#pragma once
// A Storage that calls a function before every operation on it or on a file
// it opened, then passes the operation on to the Storage it wraps.
//
// A run does all of its long work (scans, appends, rewrites, index builds,
// checks, queries and batch moves) through the engine, and the engine walks a
// table's records 64 KB of blocks at a time and holds no more than that of
// appended blocks before it writes them, so every stretch of work reaches
// this door again within a short time (a few tens of milliseconds in a run of
// 100,000 residents). That makes it the one place where a busy run can hand
// control back to whoever shows it, without a hook in each loop of the
// engine, the tables, the steps or the reconciliation. The function is called
// often (at every read and write): it must be cheap, and throttle itself.
//
// The wrapped Storage must outlive this one; this one must outlive the files
// it opened.

#include <functional>

#include "platform/Storage.h"

namespace dorven::platform {

class HeartbeatStorage final : public Storage {
 public:
  HeartbeatStorage(Storage& real, std::function<void()> beat);

  std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override;
  std::unique_ptr<WritableFile> openWrite(const std::filesystem::path& path, OpenMode mode) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) override;
  void syncFolder(const std::filesystem::path& folder) override;
  bool exists(const std::filesystem::path& path) override;
  std::optional<EntryInfo> examine(const std::filesystem::path& path, Links links) override;
  std::vector<FolderEntry> list(const std::filesystem::path& folder) override;
  void createFolder(const std::filesystem::path& folder) override;
  std::unique_ptr<FileLock> lockFile(const std::filesystem::path& file) override;
  bool recordLockedByAnother(const std::filesystem::path& file) override;
  bool heldOpenByAnother(const std::filesystem::path& file) override;

  void beat() const { beat_(); }

 private:
  Storage& real_;
  std::function<void()> beat_;
};

}  // namespace dorven::platform
