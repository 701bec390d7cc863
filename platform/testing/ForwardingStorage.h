/*
 * Hands each Storage call, arguments unchanged, to one wrapped Storage and returns its result; an
 * exception from it passes through as it is. A test derives from the class, overrides the calls it
 * wants to alter and reaches the normal behaviour through the base method. Files and locks come
 * back as the wrapped Storage made them, so reads, writes and syncs on an opened file do not pass
 * through here again.
 */
#pragma once
// For tests: a Storage that passes every call to the one it wraps (the
// host's unless told), so that a test's Storage overrides only the calls it
// changes.

#include "platform/Storage.h"

namespace dorven::platform::testing {

class ForwardingStorage : public Storage {
 public:
  explicit ForwardingStorage(Storage& real = hostStorage()) : real_(real) {}

  std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override { return real_.openRead(path); }
  std::unique_ptr<WritableFile> openWrite(const std::filesystem::path& path, OpenMode mode) override {
    return real_.openWrite(path, mode);
  }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override { real_.rename(from, to); }
  void remove(const std::filesystem::path& path) override { real_.remove(path); }
  void syncFolder(const std::filesystem::path& folder) override { real_.syncFolder(folder); }
  bool exists(const std::filesystem::path& path) override { return real_.exists(path); }
  std::optional<EntryInfo> examine(const std::filesystem::path& path, Links links) override {
    return real_.examine(path, links);
  }
  std::vector<FolderEntry> list(const std::filesystem::path& folder) override { return real_.list(folder); }
  void createFolder(const std::filesystem::path& folder) override { real_.createFolder(folder); }
  std::unique_ptr<FileLock> lockFile(const std::filesystem::path& file) override { return real_.lockFile(file); }
  bool recordLockedByAnother(const std::filesystem::path& file) override { return real_.recordLockedByAnother(file); }
  bool heldOpenByAnother(const std::filesystem::path& file) override { return real_.heldOpenByAnother(file); }

 private:
  // Held by reference and not owned, so the wrapped Storage must outlive this object.
  Storage& real_;
};

}  // namespace dorven::platform::testing
