#include "platform/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DrivePath.h"

namespace dorven::platform {

namespace {

std::string lockFileOf(std::string_view folder) {
  DrivePath path = DrivePath::parse(folder);
  path.components.emplace_back(kFolderLockFileName);
  return path.text();
}

[[noreturn]] void failErrno(const std::string& shown, const std::filesystem::path& host, const std::string& what) {
  throw FileError(shown, what + ": " + std::strerror(errno) + " (" + host.string() + ")");
}

}  // namespace

// A flock lock belongs to the open, not to the process: it conflicts with
// another open in this process too, and closing some other descriptor of the
// file (as a classic fcntl lock would) does not drop it.
struct FolderLock::Held {
  int fd;
  dev_t device;
  ino_t inode;
  ~Held() { ::close(fd); }
};

FolderLock::FolderLock(const DriveMap& drives, std::string_view folder) {
  const std::string shown = lockFileOf(folder);
  const std::filesystem::path host = drives.hostPath(shown);
  // Opened for writing as well: a network file system grants an exclusive
  // lock only on a file open for writing.
  const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) failErrno(shown, host, "cannot open the lock file");
  held_.reset(new Held{fd, dev_t{}, ino_t{}});
  struct stat st {};
  if (::fstat(fd, &st) != 0) failErrno(shown, host, "cannot examine the lock file");
  if (!S_ISREG(st.st_mode)) throw FileError(shown, "the lock file is not a plain file (" + host.string() + ")");
  held_->device = st.st_dev;
  held_->inode = st.st_ino;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) throw FolderInUseError(DrivePath::parse(folder).text(), "another conversion is using it");
  failErrno(shown, host, "cannot lock the lock file");
}

FolderLock::~FolderLock() = default;
FolderLock::FolderLock(FolderLock&&) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&&) noexcept = default;

bool FolderLock::holds(const DriveMap& drives, std::string_view folder) const {
  try {
    struct stat st {};
    return ::lstat(drives.hostPath(lockFileOf(folder)).c_str(), &st) == 0 && st.st_dev == held_->device &&
           st.st_ino == held_->inode;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace dorven::platform
