/*
 * Tells which folder a path reaches by the device and inode that stat reports, and whether a file
 * put in one folder turns up under other names. The look asks for the folder's identity first, so
 * a missing folder ends it before anything is created. An empty file is then created, handed to a
 * guard that unlinks it even when an exception passes, and searched for by name in the others.
 */
#include "platform/FolderIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "platform/Storage.h"

namespace dorven::platform {

namespace {

// Unique across processes and calls, and without an extension, so that no
// table search and no other run's probe can match it.
std::string probeName() {
  std::random_device random;
  std::ostringstream name;
  name << kProbeFilePrefix << ::getpid() << '-' << std::hex << random() << random();
  return name.str();
}

// Removes the probe when the look for it ends, also by an exception.
class PlacedProbe {
 public:
  explicit PlacedProbe(std::filesystem::path path) : path_(std::move(path)) {}
  ~PlacedProbe() {
    if (!removed_) ::unlink(path_.c_str());
  }
  PlacedProbe(const PlacedProbe&) = delete;
  PlacedProbe& operator=(const PlacedProbe&) = delete;

  void remove() {
    // Set before the unlink, so that when it fails and throws, the destructor does not try the
    // same removal again.
    removed_ = true;
    if (::unlink(path_.c_str()) != 0)
      throw IoError(path_, std::string("removing the probe file failed: ") + std::strerror(errno));
  }

 private:
  std::filesystem::path path_;
  bool removed_ = false;
};

}  // namespace

std::optional<FolderIdentity> folderIdentity(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool probeShowsIn(const std::filesystem::path& folder, std::span<const std::filesystem::path> others) {
  if (!folderIdentity(folder)) return false;
  const std::string name = probeName();
  const std::filesystem::path path = folder / name;
  // O_EXCL fails on a name already taken, even by a link, so the file unlinked later is one
  // created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return false;
    throw IoError(path, std::string("creating a probe file failed: ") + std::strerror(errno));
  }
  ::close(fd);
  PlacedProbe probe(path);
  bool shows = false;
  for (const std::filesystem::path& other : others) {
    struct stat st {};
    if (::lstat((other / name).c_str(), &st) == 0) shows = true;
  }
  probe.remove();
  return shows;
}

}  // namespace dorven::platform
