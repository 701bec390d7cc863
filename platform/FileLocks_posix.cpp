#include "platform/FileLocks_posix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorven::platform {

namespace {

[[noreturn]] void failErrno(const std::filesystem::path& path, const std::string& what) {
  const int error = errno;
  throw IoError(path, what + ": " + std::strerror(error), {error, std::generic_category()});
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A flock lock belongs to the open, not to the process: it conflicts with
// another open in this process too, and closing some other descriptor of the
// file (as a classic fcntl lock would) does not drop it.
class HostFileLock final : public FileLock {
 public:
  explicit HostFileLock(int fd) : fd_(fd) {}
  EntryIdentity identity() const override { return identity_; }
  void setIdentity(EntryIdentity identity) { identity_ = identity; }

 private:
  Descriptor fd_;
  EntryIdentity identity_;
};

}  // namespace

std::unique_ptr<FileLock> lockHostFile(const std::filesystem::path& file) {
  // Opened for writing as well: a network file system grants an exclusive
  // lock only on a file open for writing.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) failErrno(file, "cannot open the lock file");
  auto lock = std::make_unique<HostFileLock>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) failErrno(file, "cannot examine the lock file");
  if (!S_ISREG(st.st_mode)) throw IoError(file, "the lock file is not a plain file");
  lock->setIdentity({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno == EWOULDBLOCK) return nullptr;
  failErrno(file, "cannot lock the lock file");
}

bool hostRecordLockedByAnother(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // Gone since it was listed: its program has let go of it.
    if (errno == ENOENT) return false;
    failErrno(file, "cannot open to look for locks");
  }
  const Descriptor opened(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) failErrno(file, "cannot examine");
  if (!S_ISREG(st.st_mode)) throw IoError(file, "not a plain file");
  // A write lock over the whole file conflicts with every lock anyone else
  // holds on it, read or write; asking about one needs no write access.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (::fcntl(fd, F_GETLK, &probe) != 0) failErrno(file, "cannot look for locks");
  return probe.l_type != F_UNLCK;
}

}  // namespace dorven::platform
