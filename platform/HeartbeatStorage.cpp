/*
 * Calls the beat function, then hands the operation to the wrapped Storage and returns its result.
 * Opened files come back inside BeatingReader or BeatingFile, which own the real file and beat
 * through the storage that opened them, so one function serves storage and files alike. As the
 * beat comes first, an exception thrown by it leaves the operation unstarted.
 */
#include "platform/HeartbeatStorage.h"

namespace dorven::platform {

namespace {

class BeatingReader final : public ReadableFile {
 public:
  BeatingReader(const HeartbeatStorage& storage, std::unique_ptr<ReadableFile> real)
      : storage_(storage), real_(std::move(real)) {}

  // Gives no beat, unlike readAt, so a loop that only asks for sizes does not call the function.
  std::uint64_t size() const override { return real_->size(); }
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    storage_.beat();
    return real_->readAt(offset, out);
  }

 private:
  const HeartbeatStorage& storage_;
  std::unique_ptr<ReadableFile> real_;
};

class BeatingFile final : public WritableFile {
 public:
  BeatingFile(const HeartbeatStorage& storage, std::unique_ptr<WritableFile> real)
      : storage_(storage), real_(std::move(real)) {}

  std::uint64_t size() const override { return real_->size(); }
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    storage_.beat();
    return real_->readAt(offset, out);
  }
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    storage_.beat();
    real_->writeAt(offset, data);
  }
  void truncate(std::uint64_t size) override {
    storage_.beat();
    real_->truncate(size);
  }
  void sync() override {
    // One beat covers the whole flush; this call gives no other until the real sync returns.
    storage_.beat();
    real_->sync();
  }

 private:
  const HeartbeatStorage& storage_;
  std::unique_ptr<WritableFile> real_;
};

}  // namespace

// beat must hold a function: an empty std::function throws std::bad_function_call at the first
// operation.
HeartbeatStorage::HeartbeatStorage(Storage& real, std::function<void()> beat) : real_(real), beat_(std::move(beat)) {}

std::unique_ptr<ReadableFile> HeartbeatStorage::openRead(const std::filesystem::path& path) {
  beat();
  // When the real open throws, no wrapper is made and the caller gets that exception unchanged.
  return std::make_unique<BeatingReader>(*this, real_.openRead(path));
}

std::unique_ptr<WritableFile> HeartbeatStorage::openWrite(const std::filesystem::path& path, OpenMode mode) {
  beat();
  return std::make_unique<BeatingFile>(*this, real_.openWrite(path, mode));
}

void HeartbeatStorage::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  beat();
  real_.rename(from, to);
}

void HeartbeatStorage::remove(const std::filesystem::path& path) {
  beat();
  real_.remove(path);
}

void HeartbeatStorage::syncFolder(const std::filesystem::path& folder) {
  beat();
  real_.syncFolder(folder);
}

bool HeartbeatStorage::exists(const std::filesystem::path& path) {
  beat();
  return real_.exists(path);
}

std::optional<EntryInfo> HeartbeatStorage::examine(const std::filesystem::path& path, Links links) {
  beat();
  return real_.examine(path, links);
}

std::vector<FolderEntry> HeartbeatStorage::list(const std::filesystem::path& folder) {
  beat();
  // A folder of 1,000 entries still gives one beat here, as the listing comes back from one call.
  return real_.list(folder);
}

void HeartbeatStorage::createFolder(const std::filesystem::path& folder) {
  beat();
  real_.createFolder(folder);
}

std::unique_ptr<FileLock> HeartbeatStorage::lockFile(const std::filesystem::path& file) {
  beat();
  // Returned unwrapped, so letting the lock go gives no beat.
  return real_.lockFile(file);
}

bool HeartbeatStorage::recordLockedByAnother(const std::filesystem::path& file) {
  beat();
  return real_.recordLockedByAnother(file);
}

bool HeartbeatStorage::heldOpenByAnother(const std::filesystem::path& file) {
  beat();
  return real_.heldOpenByAnother(file);
}

}  // namespace dorven::platform
