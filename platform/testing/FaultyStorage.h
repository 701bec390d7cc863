#pragma once
// A Storage for tests that fails on purpose. It passes every call to the
// Storage it wraps and counts the mutating operations: creating a file
// (opening it with CreateNew or CreateOrTruncate), writeAt, truncate, sync,
// rename, remove, syncFolder and createFolder (taking a lock is not one).
// The N-th such operation, counted from 1, can be made to fail once, like a
// disk error, or to "crash": that operation and every later call of any
// kind, reads and listings included, then throw SimulatedCrash and nothing
// more reaches the disk, as if the process had been killed there. A byte
// budget simulates a full disk, and a path can be made unreadable.
// The FaultyStorage must outlive the files it opened.

#include "platform/Storage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dorven::platform {

// Thrown by a FaultyStorage, and the files it opened, from the crash point on.
class SimulatedCrash : public std::runtime_error {
 public:
  explicit SimulatedCrash(const std::filesystem::path& path);
};

class FaultyStorage final : public Storage {
 public:
  explicit FaultyStorage(Storage& real);

  // The operation-th mutating operation throws IoError, as the host's would,
  // without reaching the disk; later ones go through.
  void failAt(int operation);
  // The operation-th mutating operation and every later call throw SimulatedCrash.
  void crashAt(int operation);
  // The disk takes `bytes` more bytes: a write that extends a file beyond
  // them writes what fits and throws IoError "No space left on device".
  void limitBytes(std::uint64_t bytes);

  // Every examine, lockFile, recordLockedByAnother and heldOpenByAnother of path (however
  // spelt: a trailing separator, `.` or `..`) throws IoError, as the host's
  // would for a failing disk (EIO).
  void failLooksAt(const std::filesystem::path& path);
  // Every list of folder (however spelt) throws IoError the same way; the
  // folder itself can still be examined.
  void failListsOf(const std::filesystem::path& folder);

  // Mutating operations attempted so far, the failed or crashing one included.
  int operations() const { return operations_; }
  bool crashed() const { return crashed_; }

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

 private:
  friend class FaultyReader;
  friend class FaultyFile;

  // Throws SimulatedCrash once the storage has crashed.
  void requireAlive(const std::filesystem::path& path) const;
  // Throws IoError "what: Input/output error" when path is among failing.
  void look(const std::vector<std::filesystem::path>& failing, const std::filesystem::path& path,
            const char* what) const;
  // Counts one mutating operation named `what` on `path` and throws when it
  // is the one chosen to fail or crash.
  void beginMutation(const std::filesystem::path& path, const char* what);
  // Takes up to `wanted` bytes from the budget; returns how many it may write.
  std::uint64_t takeBytes(std::uint64_t wanted);

  Storage& real_;
  int operations_ = 0;
  std::optional<int> failAt_;
  std::optional<int> crashAt_;
  std::optional<std::uint64_t> bytesLeft_;
  bool crashed_ = false;
  std::vector<std::filesystem::path> unreadable_;
  std::vector<std::filesystem::path> unlistable_;
};

}  // namespace dorven::platform
