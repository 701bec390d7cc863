/*
 * Lists the names in a folder through opendir and readdir, and resolves the links in a path
 * through std::filesystem.
 */
#include "platform/HostFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <system_error>

#include "platform/FileError.h"

namespace dorven::platform {

namespace {

[[noreturn]] void failErrno(const std::string& shown, const std::filesystem::path& host, const std::string& what,
                            int error) {
  throw FileError(shown, what + ": " + std::strerror(error) + " (" + host.string() + ")");
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit) {
  // Closed on every way out, also when visit throws.
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    failErrno(shown, folder, "cannot read folder", errno);
  }
  for (;;) {
    // readdir gives null both at the end and on failure; only errno tells them apart, and visit
    // may have left it set.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) failErrno(shown, folder, "cannot read folder", errno);
      return true;
    }
    // Points into the entry, which the next readdir may overwrite, so visit must copy a name it
    // keeps.
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
}

std::filesystem::path resolvedHostPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  // Here ".." is dropped by text alone, without following links: /a/link/../b becomes /a/b.
  if (error) resolved = std::filesystem::absolute(path).lexically_normal();
  return resolved;
}

}  // namespace dorven::platform
