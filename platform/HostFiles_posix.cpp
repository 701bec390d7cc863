#include "platform/HostFiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/FileError.h"
#include "platform/PlainFile_posix.h"

namespace dorven::platform {

namespace {

[[noreturn]] void fail(const std::string& shown, const std::filesystem::path& host, const std::string& what) {
  throw FileError(shown, what + " (" + host.string() + ")");
}

[[noreturn]] void failErrno(const std::string& shown, const std::filesystem::path& host, const std::string& what,
                            int error) {
  fail(shown, host, what + ": " + std::strerror(error));
}

bool folderExists(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a path could not be found: its folder or the entry itself is missing.
std::string missingWhat(const std::filesystem::path& host) {
  return folderExists(host.parent_path()) ? "does not exist" : "folder does not exist";
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failure to close (a lost write) can be reported.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

void copyData(int from, const std::string& shownSource, const std::filesystem::path& source, int to,
              const std::string& shownTarget, const std::filesystem::path& target) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno(shownSource, source, "cannot read", errno);
    }
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        failErrno(shownTarget, target, "cannot write", errno);
      }
      done += put;
    }
  }
}

}  // namespace

bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    failErrno(shown, folder, "cannot read folder", errno);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) failErrno(shown, folder, "cannot read folder", errno);
      return true;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
}

void copyHostFile(const std::filesystem::path& source, const std::string& shownSource,
                  const std::filesystem::path& target, const std::string& shownTarget) {
  // Neither through a link nor from a FIFO, which would wait for a writer for ever.
  const PlainOpen opened = openPlainFile(source, O_RDONLY);
  Fd from(opened.fd);
  if (opened.refusal) fail(shownSource, source, "cannot copy: " + *opened.refusal);
  if (from.get() < 0) {
    if (opened.error == ENOENT || opened.error == ENOTDIR)
      fail(shownSource, source, "cannot copy: " + missingWhat(source));
    failErrno(shownSource, source, "cannot copy", opened.error);
  }

  // O_EXCL makes "fail when the target exists" one atomic step.
  Fd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (to.get() < 0) {
    if (errno == EEXIST) fail(shownTarget, target, "cannot copy onto it: the target exists");
    if (errno == ENOENT || errno == ENOTDIR) fail(shownTarget, target, "cannot copy: folder does not exist");
    failErrno(shownTarget, target, "cannot create", errno);
  }
  try {
    copyData(from.get(), shownSource, source, to.get(), shownTarget, target);
    if (to.close() != 0) failErrno(shownTarget, target, "cannot write", errno);
  } catch (const FileError&) {
    ::unlink(target.c_str());
    throw;
  }
}

}  // namespace dorven::platform
