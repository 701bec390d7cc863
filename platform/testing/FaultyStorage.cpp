/*
 * Wraps a real Storage and decides before each call whether it may go through. Mutating calls pass
 * beginMutation, which counts them and throws at the chosen number; other calls only check for a
 * crash, and some also check a list of failing paths. Opened files keep a reference to the storage
 * that made them, so the count, the crash flag and the byte budget are shared by the storage and
 * its files.
 */
#include "platform/testing/FaultyStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace dorven::platform {

SimulatedCrash::SimulatedCrash(const std::filesystem::path& path)
    : std::runtime_error(path.string() + ": simulated crash, nothing more reaches the disk") {}

namespace {

// The error number goes in both as words and as a generic-category code, so a caller can compare
// it with std::errc values.
IoError hostLikeError(const std::filesystem::path& path, const char* what, int error) {
  return IoError(path, std::string(what) + " failed: " + std::strerror(error), {error, std::generic_category()});
}

}  // namespace

// Holds the storage by reference so that a crash after the file was opened also stops this reader.
// Reads are neither counted nor charged to the budget.
class FaultyReader final : public ReadableFile {
 public:
  FaultyReader(const FaultyStorage& storage, std::unique_ptr<ReadableFile> real, std::filesystem::path path)
      : storage_(storage), real_(std::move(real)), path_(std::move(path)) {}

  std::uint64_t size() const override {
    storage_.requireAlive(path_);
    return real_->size();
  }

  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    storage_.requireAlive(path_);
    return real_->readAt(offset, out);
  }

 private:
  const FaultyStorage& storage_;
  std::unique_ptr<ReadableFile> real_;
  std::filesystem::path path_;
};

class FaultyFile final : public WritableFile {
 public:
  FaultyFile(FaultyStorage& storage, std::unique_ptr<WritableFile> real, std::filesystem::path path)
      : storage_(storage), real_(std::move(real)), path_(std::move(path)) {}

  std::uint64_t size() const override {
    storage_.requireAlive(path_);
    return real_->size();
  }

  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    storage_.requireAlive(path_);
    return real_->readAt(offset, out);
  }

  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    // This comes before the real file is touched, so a write chosen to fail neither changes the
    // file nor uses budget.
    storage_.beginMutation(path_, "write");
    std::uint64_t end = offset + data.size();
    std::uint64_t oldSize = real_->size();
    // Only bytes beyond the present end cost budget, and a gap counts too: 2 bytes at offset 10 of
    // a 5-byte file grow it by 7. Overwriting costs nothing.
    std::uint64_t growth = end > oldSize ? end - oldSize : 0;
    std::uint64_t granted = storage_.takeBytes(growth);
    if (granted == growth) {
      real_->writeAt(offset, data);
      return;
    }
    // Like the host: what fits below the new end of the disk is written.
    std::uint64_t limit = oldSize + granted;
    // For a 7-byte file with 2 bytes left in the budget, writing 4 bytes at offset 7 gives a limit
    // of 9, so the first 2 are written before the error. When the offset is at or past the limit,
    // nothing is written.
    if (offset < limit) real_->writeAt(offset, data.first(static_cast<std::size_t>(limit - offset)));
    throw hostLikeError(path_, "write", ENOSPC);
  }

  void truncate(std::uint64_t size) override {
    storage_.beginMutation(path_, "truncate");
    real_->truncate(size);
  }

  void sync() override {
    storage_.beginMutation(path_, "sync");
    real_->sync();
  }

 private:
  FaultyStorage& storage_;
  std::unique_ptr<WritableFile> real_;
  std::filesystem::path path_;
};

FaultyStorage::FaultyStorage(Storage& real) : real_(real) {}

void FaultyStorage::failAt(int operation) { failAt_ = operation; }

namespace {

// The path without `.`, `..` or a trailing separator, so that "D/NEW/" is "D/NEW".
std::filesystem::path plainly(const std::filesystem::path& path) {
  // The work is on the text alone, without the disk: "sub/x/.." becomes "sub/" even if x does not
  // exist, and the empty file name after the separator is then dropped to give "sub". Links are
  // not resolved.
  std::filesystem::path normal = path.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

}  // namespace

void FaultyStorage::failLooksAt(const std::filesystem::path& path) { unreadable_.push_back(plainly(path)); }

void FaultyStorage::failListsOf(const std::filesystem::path& folder) { unlistable_.push_back(plainly(folder)); }

void FaultyStorage::look(const std::vector<std::filesystem::path>& failing, const std::filesystem::path& path,
                         const char* what) const {
  // The crash check comes first, so after a crash a failing path gives SimulatedCrash and not an
  // IoError.
  requireAlive(path);
  if (std::find(failing.begin(), failing.end(), plainly(path)) != failing.end())
    throw IoError(path, std::string(what) + ": " + std::strerror(EIO), {EIO, std::generic_category()});
}

void FaultyStorage::crashAt(int operation) { crashAt_ = operation; }

// Sets what is left from now on; it does not add to an earlier limit.
void FaultyStorage::limitBytes(std::uint64_t bytes) { bytesLeft_ = bytes; }

void FaultyStorage::requireAlive(const std::filesystem::path& path) const {
  if (crashed_) throw SimulatedCrash(path);
}

void FaultyStorage::beginMutation(const std::filesystem::path& path, const char* what) {
  requireAlive(path);
  // Counting before comparing makes the first operation number 1 and includes the one that throws.
  // The count runs from construction, not from the call to failAt or crashAt, and it moves past
  // the chosen number, so a failure happens once. If both are set to the same number, the crash
  // wins.
  ++operations_;
  if (crashAt_ == operations_) {
    crashed_ = true;
    throw SimulatedCrash(path);
  }
  if (failAt_ == operations_) throw hostLikeError(path, what, EIO);
}

std::uint64_t FaultyStorage::takeBytes(std::uint64_t wanted) {
  // No value means no limit, while a value of 0 means a full disk. Truncating or removing files
  // gives nothing back to the budget.
  if (!bytesLeft_) return wanted;
  std::uint64_t granted = std::min(wanted, *bytesLeft_);
  *bytesLeft_ -= granted;
  return granted;
}

std::unique_ptr<ReadableFile> FaultyStorage::openRead(const std::filesystem::path& path) {
  requireAlive(path);
  return std::make_unique<FaultyReader>(*this, real_.openRead(path), path);
}

std::unique_ptr<WritableFile> FaultyStorage::openWrite(const std::filesystem::path& path, OpenMode mode) {
  // Opening an existing file changes nothing on disk, so it is not counted; the other modes may
  // create or empty a file.
  if (mode == OpenMode::Existing)
    requireAlive(path);
  else
    beginMutation(path, "open for writing");
  return std::make_unique<FaultyFile>(*this, real_.openWrite(path, mode), path);
}

void FaultyStorage::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The joined text is a temporary that lives until this call ends, and the error copies the
  // words, so the pointer stays valid long enough.
  beginMutation(from, ("rename to " + to.string()).c_str());
  real_.rename(from, to);
}

void FaultyStorage::remove(const std::filesystem::path& path) {
  beginMutation(path, "delete");
  real_.remove(path);
}

void FaultyStorage::syncFolder(const std::filesystem::path& folder) {
  beginMutation(folder, "sync folder");
  real_.syncFolder(folder);
}

bool FaultyStorage::exists(const std::filesystem::path& path) {
  // The unreadable list is not consulted here; only a crash stops this call.
  requireAlive(path);
  return real_.exists(path);
}

std::optional<EntryInfo> FaultyStorage::examine(const std::filesystem::path& path, Links links) {
  look(unreadable_, path, "examine failed");
  return real_.examine(path, links);
}

std::vector<FolderEntry> FaultyStorage::list(const std::filesystem::path& folder) {
  look(unlistable_, folder, "list failed");
  return real_.list(folder);
}

void FaultyStorage::createFolder(const std::filesystem::path& folder) {
  beginMutation(folder, "create folder");
  real_.createFolder(folder);
}

std::unique_ptr<FileLock> FaultyStorage::lockFile(const std::filesystem::path& file) {
  look(unreadable_, file, "cannot open the lock file");
  // The lock is handed on as the real storage made it, without a wrapper like those of opened
  // files.
  return real_.lockFile(file);
}

bool FaultyStorage::recordLockedByAnother(const std::filesystem::path& file) {
  look(unreadable_, file, "cannot open to look for locks");
  return real_.recordLockedByAnother(file);
}

bool FaultyStorage::heldOpenByAnother(const std::filesystem::path& file) {
  look(unreadable_, file, "cannot open to see whether another program uses it");
  return real_.heldOpenByAnother(file);
}

}  // namespace dorven::platform
