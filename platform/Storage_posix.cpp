/*
 * Implements the storage interface on POSIX calls, turning their failures into IoError with the
 * path, the operation and the system's error code. Opens go through openPlain, which yields a
 * descriptor only for a plain file; a PosixFile then owns that descriptor and reads or writes at
 * explicit offsets, so no file position is shared between calls. Renames look at both names before
 * touching either. Examining and listing both translate a stat result through infoOf.
 */
#include "platform/Storage.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLocks_posix.h"
#include "platform/PlainFile_posix.h"

namespace dorven::platform {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const char* op) {
  // Saved first, because building the message may allocate and change errno.
  const int error = errno;
  throw IoError(path, std::string(op) + " failed: " + std::strerror(error), {error, std::generic_category()});
}

EntryInfo infoOf(const struct stat& st) {
  EntryInfo info;
  if (S_ISREG(st.st_mode)) info.kind = EntryKind::File;
  else if (S_ISDIR(st.st_mode)) info.kind = EntryKind::Folder;
  else if (S_ISLNK(st.st_mode)) info.kind = EntryKind::Link;
  else info.kind = EntryKind::Other;
  // Only a regular file reports its size; a folder or link gives 0, whatever st_size holds.
  info.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Only the owner's write bit counts: mode 0444 is read-only, 0644 is not, whoever runs the
  // program.
  info.readOnly = (st.st_mode & S_IWUSR) == 0;
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  // Device and inode together, since inode numbers repeat across file systems; two hard links to
  // one file compare equal.
  info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return info;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Refuses an entry at path that is there and is not a plain file of its own;
// a missing entry passes, for the operation itself to report.
void refuseExistingNotPlain(const std::filesystem::path& path) {
  if (const auto reason = notPlainReasonAt(path)) throw IoError(path, *reason);
}

// A file without write permission is read-only even to root, as the
// read-only attribute is on Windows: its table must not change.
void refuseReadOnly(const std::filesystem::path& path, const char* op) {
  struct stat st {};
  // An entry that is missing or not a regular file passes here; the plain-file checks and the
  // operation itself deal with those.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    throw IoError(path, std::string(op) + " failed: the file is read-only");
}

int openPlain(const std::filesystem::path& path, int flags, const char* op) {
  const PlainOpen opened = openPlainFile(path, flags);
  if (opened.refusal) throw IoError(path, *opened.refusal);
  if (opened.fd < 0) {
    // fail() takes its cause from errno, so the code carried in the result is put back there
    // first.
    errno = opened.error;
    fail(path, op);
  }
  return opened.fd;
}

class PosixFile final : public WritableFile {
 public:
  // Takes over fd, which the destructor closes; a copy would close the same descriptor twice,
  // hence none is allowed.
  PosixFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint64_t size() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(path_, "stat");
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    // pread may return less than asked: for 10 bytes at offset 100, a first read of 6 leaves 4 to
    // fetch at 106. A result shorter than out therefore means the file ended.
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(path_, "read");
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Returns only once all of data is written. After a throw, the parts written by earlier rounds
  // remain in the file.
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(path_, "write");
      }
      done += static_cast<std::size_t>(n);
    }
  }

  void truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail(path_, "truncate");
  }

  void sync() override {
    if (::fsync(fd_) != 0) fail(path_, "sync");
  }

 private:
  int fd_;
  std::filesystem::path path_;
};

class PosixStorage final : public Storage {
 public:
  std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override {
    return std::make_unique<PosixFile>(openPlain(path, O_RDONLY, "open"), path);
  }

  std::unique_ptr<WritableFile> openWrite(const std::filesystem::path& path, OpenMode mode) override {
    int flags = O_RDWR;
    switch (mode) {
      case OpenMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
      case OpenMode::CreateOrTruncate: flags |= O_CREAT; break;
      case OpenMode::Existing: break;
    }
    // CreateNew needs no such check, as O_EXCL makes the open fail on a name already taken.
    if (mode != OpenMode::CreateNew) refuseReadOnly(path, "open for writing");
    auto file = std::make_unique<PosixFile>(openPlain(path, flags, "open for writing"), path);
    // Emptied only once known to be a plain file of its own: O_TRUNC would
    // have emptied the file of every other name it has.
    if (mode == OpenMode::CreateOrTruncate) file->truncate(0);
    return file;
  }

  // Never replaces a link nor moves one into a table's place.
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // These checks come first because ::rename silently replaces an existing target, even a
    // read-only one.
    refuseExistingNotPlain(from);
    refuseExistingNotPlain(to);
    refuseReadOnly(from, ("rename to " + to.string()).c_str());
    refuseReadOnly(to, ("rename of " + from.string() + " onto").c_str());
    if (::rename(from.c_str(), to.c_str()) != 0) fail(from, ("rename to " + to.string()).c_str());
  }

  void remove(const std::filesystem::path& path) override {
    // A file already gone counts as deleted. For a link, unlink removes the link and not what it
    // leads to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(path, "delete");
  }

  void syncFolder(const std::filesystem::path& folder) override {
    // New, renamed and deleted names live in the folder, so syncing a file alone need not make its
    // name durable.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(folder, "open folder");
    int rc = ::fsync(fd);
    // Kept across close, which may overwrite the cause of a failed fsync.
    int err = errno;
    ::close(fd);
    errno = err;
    if (rc != 0) fail(folder, "sync folder");
  }

  // A link counts as there, even to nothing, so that it is refused when opened.
  bool exists(const std::filesystem::path& path) override {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::optional<EntryInfo> examine(const std::filesystem::path& path, Links links) override {
    struct stat st {};
    const int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc == 0) return infoOf(st);
    // ENOTDIR means that a parent in the path is a file, so nothing can exist below it; other
    // errors, such as denied access, throw.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    fail(path, "examine");
  }

  std::vector<FolderEntry> list(const std::filesystem::path& folder) override {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) fail(folder, "list");
    std::vector<FolderEntry> entries;
    for (;;) {
      // readdir returns null both at the end and on an error, and only errno tells them apart. It
      // is cleared each round because the fstatat below may have set it.
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) fail(folder, "list");
        return entries;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      // Flag 0 follows links, so a link to a file is listed as that file. An entry that cannot be
      // examined, such as a link to nothing, keeps its name without info.
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0) entries.push_back({name, infoOf(st)});
      else entries.push_back({name, std::nullopt});
    }
  }

  void createFolder(const std::filesystem::path& folder) override {
    if (::mkdir(folder.c_str(), 0777) != 0) fail(folder, "create folder");
  }

  std::unique_ptr<FileLock> lockFile(const std::filesystem::path& file) override { return lockHostFile(file); }

  bool recordLockedByAnother(const std::filesystem::path& file) override { return hostRecordLockedByAnother(file); }

  // An open on POSIX never keeps another out: only record locks, above, tell
  // that a program uses a file.
  bool heldOpenByAnother(const std::filesystem::path&) override { return false; }
};

}  // namespace

// Built on the first call and shared by later callers, who must not delete it.
Storage& hostStorage() {
  static PosixStorage storage;
  return storage;
}

}  // namespace dorven::platform
