/*
 * Keeps file content in a map from path to a shared byte buffer, and works out folders from the
 * stored paths as well as from a set of created names. Opening a file hands out a File that shares
 * the buffer, so a test sees its writes at once, and an open File keeps its buffer when the path
 * is renamed, removed or replaced. Files and locks point back to the storage for its counters and
 * its set of locked names, so the storage must outlive them.
 */
#pragma once
// For tests: a Storage that keeps its files in memory, so a test can build,
// damage and examine table files byte by byte. Also counts writes and reads,
// which shows whether a writer buffers its blocks and a reader reads ahead.
// A folder is there when it was created or holds a file.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::platform::testing {

class MemoryStorage final : public platform::Storage {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Keys are generic path strings and are not normalised, so a/b and a/./b are different entries.
  std::map<std::string, std::shared_ptr<Bytes>> files;
  std::set<std::string> folders;
  int writeCalls = 0;
  int readCalls = 0;

  // Throws std::out_of_range when the path has no file, where the Storage calls that use find
  // throw IoError.
  Bytes& bytes(const std::filesystem::path& path) { return *files.at(path.generic_string()); }
  void put(const std::filesystem::path& path, Bytes content) {
    // A new buffer replaces the old one, so a File opened earlier goes on with the old content.
    files[path.generic_string()] = std::make_shared<Bytes>(std::move(content));
  }

  std::unique_ptr<platform::ReadableFile> openRead(const std::filesystem::path& path) override {
    return std::make_unique<File>(this, path, find(path));
  }
  std::unique_ptr<platform::WritableFile> openWrite(const std::filesystem::path& path,
                                                    platform::OpenMode mode) override {
    auto it = files.find(path.generic_string());
    if (mode == platform::OpenMode::CreateNew && it != files.end()) throw platform::IoError(path, "exists");
    if (mode == platform::OpenMode::Existing) return std::make_unique<File>(this, path, find(path));
    // The remaining modes start from a new empty buffer, also where a file already stood. No
    // parent folder has to exist, since the stored path itself implies its folders.
    auto content = std::make_shared<Bytes>();
    files[path.generic_string()] = content;
    return std::make_unique<File>(this, path, content);
  }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // The right side is evaluated first, so a missing source throws before an entry for the target
    // is made. A folder has no entry in files, so renaming one throws too.
    files[to.generic_string()] = find(from);
    files.erase(from.generic_string());
  }
  void remove(const std::filesystem::path& path) override { files.erase(path.generic_string()); }
  void syncFolder(const std::filesystem::path&) override {}
  bool exists(const std::filesystem::path& path) override {
    return files.count(path.generic_string()) != 0 || isFolder(path);
  }
  std::optional<platform::EntryInfo> examine(const std::filesystem::path& path, platform::Links) override {
    platform::EntryInfo info;
    // The identity comes from the path alone: a file removed and made again at the same path keeps
    // it, and a rename does not carry it along.
    info.identity.node = std::hash<std::string>()(path.generic_string());
    if (auto it = files.find(path.generic_string()); it != files.end()) {
      info.size = it->second->size();
      return info;
    }
    if (!isFolder(path)) return std::nullopt;
    info.kind = platform::EntryKind::Folder;
    return info;
  }
  std::vector<platform::FolderEntry> list(const std::filesystem::path& folder) override {
    if (!isFolder(folder))
      throw platform::IoError(folder, "list failed: No such file or directory", {ENOENT, std::generic_category()});
    // A set, since several paths may share a child: with a/b/x and a/b/y stored, listing a gives b
    // once. It also puts the names in order.
    std::set<std::string> names;
    for (const auto& [name, content] : files)
      if (auto child = childOf(folder, name)) names.insert(*child);
    for (const std::string& name : folders)
      if (auto child = childOf(folder, name)) names.insert(*child);
    std::vector<platform::FolderEntry> entries;
    for (const std::string& name : names) entries.push_back({name, examine(folder / name, platform::Links::Follow)});
    return entries;
  }
  void createFolder(const std::filesystem::path& folder) override {
    // Implied folders count as existing, so creating a fails once a/x is stored.
    if (exists(folder)) throw platform::IoError(folder, "create folder failed: File exists");
    folders.insert(folder.generic_string());
  }
  // One holder at a time per file; no other process can hold a record lock.
  std::unique_ptr<platform::FileLock> lockFile(const std::filesystem::path& file) override {
    // A missing file is made empty and stays after the lock goes. It also ensures that examine
    // below has an entry to return.
    if (!exists(file)) put(file, {});
    // insert reports false when the name is already held; the caller then gets null at once,
    // without waiting.
    if (!locked_.insert(file.string()).second) return nullptr;
    return std::make_unique<Lock>(this, file.string(), examine(file, platform::Links::DoNotFollow)->identity);
  }
  bool recordLockedByAnother(const std::filesystem::path& file) override {
    if (isFolder(file)) throw platform::IoError(file, "not a plain file");
    return false;
  }
  bool heldOpenByAnother(const std::filesystem::path& file) override {
    if (isFolder(file)) throw platform::IoError(file, "not a plain file");
    return false;
  }

 private:
  // The name below folder of the entry that holds path, if folder holds it.
  static std::optional<std::string> childOf(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // Compares names only: seen from a, the path a/b/c gives b/c and so the child b, while x gives
    // ../x and a itself gives a single dot, both refused.
    const std::filesystem::path relative = path.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    const std::string first = relative.begin()->string();
    if (first == ".") return std::nullopt;
    return first;
  }
  bool isFolder(const std::filesystem::path& path) const {
    if (folders.count(path.generic_string()) != 0) return true;
    // A folder that was never created is there only while some path lies below it, so it can
    // vanish with its last file.
    for (const auto& [name, content] : files)
      if (childOf(path, name) && std::filesystem::path(name) != path) return true;
    for (const std::string& name : folders)
      if (childOf(path, name)) return true;
    return false;
  }

  class Lock final : public platform::FileLock {
   public:
    Lock(MemoryStorage* owner, std::string file, platform::EntryIdentity identity)
        : owner_(owner), file_(std::move(file)), identity_(identity) {}
    // Destroying the lock is what releases it: lockFile can then hand out the name again.
    ~Lock() override { owner_->locked_.erase(file_); }
    platform::EntryIdentity identity() const override { return identity_; }

   private:
    MemoryStorage* owner_;
    std::string file_;
    platform::EntryIdentity identity_;
  };
  std::set<std::string> locked_;

  std::shared_ptr<Bytes> find(const std::filesystem::path& path) {
    auto it = files.find(path.generic_string());
    if (it == files.end()) throw platform::IoError(path, "no such file");
    return it->second;
  }

  class File final : public platform::WritableFile {
   public:
    File(MemoryStorage* owner, std::filesystem::path path, std::shared_ptr<Bytes> content)
        : owner_(owner), path_(std::move(path)), content_(std::move(content)) {}
    std::uint64_t size() const override { return content_->size(); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
      // Counted before the check for the end, so a read that returns nothing counts too.
      ++owner_->readCalls;
      if (offset >= content_->size()) return 0;
      // A read across the end is cut short: 4 bytes asked for at offset 8 of a 10-byte file give
      // 2.
      std::size_t n = std::min<std::size_t>(out.size(), content_->size() - offset);
      std::copy_n(content_->begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
      return n;
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      ++owner_->writeCalls;
      // Writing past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make
      // it 8 long, with bytes 4 and 5 zero.
      if (content_->size() < offset + data.size()) content_->resize(offset + data.size());
      std::copy(data.begin(), data.end(), content_->begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // A size above the present one grows the file with zeros. writeCalls does not count this.
    void truncate(std::uint64_t size) override { content_->resize(size); }
    void sync() override {}

   private:
    MemoryStorage* owner_;
    std::filesystem::path path_;
    std::shared_ptr<Bytes> content_;
  };
};

}  // namespace dorven::platform::testing
