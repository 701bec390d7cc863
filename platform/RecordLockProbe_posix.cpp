#include "platform/RecordLockProbe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace dorven::platform {

namespace {

[[noreturn]] void failErrno(std::string_view shown, const std::filesystem::path& host, const std::string& what) {
  throw FileError(std::string(shown), what + ": " + std::strerror(errno) + " (" + host.string() + ")");
}

}  // namespace

bool recordLockedByAnother(const DriveMap& drives, std::string_view path) {
  const std::filesystem::path host = drives.hostPath(path);
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // Gone since it was listed: its program has let go of it.
    if (errno == ENOENT) return false;
    failErrno(path, host, "cannot open to look for locks");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) failErrno(path, host, "cannot examine");
  if (!S_ISREG(st.st_mode)) throw FileError(std::string(path), "not a plain file (" + host.string() + ")");
  // A write lock over the whole file conflicts with every lock anyone else
  // holds on it, read or write; asking about one needs no write access.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (::fcntl(fd, F_GETLK, &probe) != 0) failErrno(path, host, "cannot look for locks");
  return probe.l_type != F_UNLCK;
}

}  // namespace dorven::platform
