/*
 * Keeps each file as a shared byte vector in a map under its path. An open file shares that
 * vector, so its writes show at once in `bytes` and in other files opened on the same content.
 * Renaming and removing touch only the map, and a file already open keeps its content. Open files
 * count their calls through a plain pointer to the storage, so the storage must outlive them.
 */
#pragma once
// For tests: a Storage that keeps its files in memory, so a test can build,
// damage and examine table files byte by byte. Also counts writes and reads,
// which shows whether a writer buffers its blocks and a reader reads ahead.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::engine::testdoubles {

class MemoryStorage final : public platform::Storage {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Keys are the path's text as given: two spellings of one path are two files.
  std::map<std::string, std::shared_ptr<Bytes>> files;
  int writeCalls = 0;
  int readCalls = 0;

  Bytes& bytes(const std::filesystem::path& path) { return *files.at(path.string()); }
  void put(const std::filesystem::path& path, Bytes content) {
    // Puts a new vector in place; files opened earlier still see the old bytes.
    files[path.string()] = std::make_shared<Bytes>(std::move(content));
  }

  std::unique_ptr<platform::ReadableFile> openRead(const std::filesystem::path& path) override {
    return std::make_unique<File>(this, path, find(path));
  }
  std::unique_ptr<platform::WritableFile> openWrite(const std::filesystem::path& path,
                                                    platform::OpenMode mode) override {
    auto it = files.find(path.string());
    // CreateNew fails on a file that is there, Existing on one that is missing. Any other mode
    // starts with an empty vector in place of the old one.
    if (mode == platform::OpenMode::CreateNew && it != files.end()) throw platform::IoError(path, "exists");
    if (mode == platform::OpenMode::Existing) return std::make_unique<File>(this, path, find(path));
    auto content = std::make_shared<Bytes>();
    files[path.string()] = content;
    return std::make_unique<File>(this, path, content);
  }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // The source is looked up before the target's entry is touched, so a missing source throws and
    // leaves the target alone.
    files[to.string()] = find(from);
    files.erase(from.string());
  }
  void remove(const std::filesystem::path& path) override { files.erase(path.string()); }
  void syncFolder(const std::filesystem::path&) override {}
  bool exists(const std::filesystem::path& path) override { return files.count(path.string()) != 0; }

 private:
  std::shared_ptr<Bytes> find(const std::filesystem::path& path) {
    auto it = files.find(path.string());
    if (it == files.end()) throw platform::IoError(path, "no such file");
    return it->second;
  }

  class File final : public platform::WritableFile {
   public:
    File(MemoryStorage* owner, std::filesystem::path path, std::shared_ptr<Bytes> content)
        : owner_(owner), path_(std::move(path)), content_(std::move(content)) {}
    std::uint64_t size() const override { return content_->size(); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
      // Counts the calls, not the bytes, and includes reads at or past the end.
      ++owner_->readCalls;
      if (offset >= content_->size()) return 0;
      std::size_t n = std::min<std::size_t>(out.size(), content_->size() - offset);
      std::copy_n(content_->begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
      return n;
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      ++owner_->writeCalls;
      // A write beyond the end fills the gap with zeros: 4 bytes at offset 10 of an empty file
      // make it 14 bytes long.
      if (content_->size() < offset + data.size()) content_->resize(offset + data.size());
      std::copy(data.begin(), data.end(), content_->begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // A larger size extends the file with zeros.
    void truncate(std::uint64_t size) override { content_->resize(size); }
    void sync() override {}

   private:
    MemoryStorage* owner_;
    std::filesystem::path path_;
    std::shared_ptr<Bytes> content_;
  };
};

}  // namespace dorven::engine::testdoubles
