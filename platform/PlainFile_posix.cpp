#include "platform/PlainFile_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dorven::platform {

namespace {

std::optional<std::string> kindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_nlink > 1) return "a file with " + std::to_string(st.st_nlink) + " hard links";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> notPlainReason(const struct stat& st) {
  const std::optional<std::string> kind = kindOf(st);
  if (!kind) return std::nullopt;
  return "not a plain file (" + *kind + ")";
}

std::optional<std::string> notPlainReasonAt(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return notPlainReason(st);
}

PlainOpen openPlainFile(const std::filesystem::path& path, int flags) {
  PlainOpen result;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    // A link fails with ELOOP, a folder opened for writing with EISDIR: say what the entry is.
    result.error = errno;
    result.refusal = notPlainReasonAt(path);
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    result.error = errno;
  else
    result.refusal = notPlainReason(st);
  // Non-blocking was for the open alone; a plain file reads and writes as usual.
  if (result.error == 0 && !result.refusal && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    result.error = errno;
  if (result.error == 0 && !result.refusal) {
    result.fd = fd;
    return result;
  }
  ::close(fd);
  return result;
}

}  // namespace dorven::platform
