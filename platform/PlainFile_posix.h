#pragma once
// Opening only plain files of their own: a table, blob, index or settings file
// reached through a symbolic link, sharing its data with another name (a hard
// link), or that is a folder, FIFO or device, is refused rather than used, so
// that no file behind a link is changed, no link is replaced and no run waits
// for ever on a FIFO. Private to the POSIX platform files.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace dorven::platform {

// "not a plain file (a symbolic link)" and the like for the entry st
// describes; nothing for a regular file with one name.
std::optional<std::string> notPlainReason(const struct stat& st);

// The same for the entry at path itself (a link is not followed); nothing
// when there is no entry there.
std::optional<std::string> notPlainReasonAt(const std::filesystem::path& path);

// The outcome of openPlainFile: a descriptor of a plain file, or why not.
struct PlainOpen {
  int fd = -1;
  int error = 0;                      // errno of a failed open or examination
  std::optional<std::string> refusal;  // the entry is there but not a plain file
};

// Opens path with flags (plus close-on-exec) without following a link in its
// last name and without waiting for the other end of a FIFO, and keeps the
// descriptor only for a plain file of its own; the caller closes it.
PlainOpen openPlainFile(const std::filesystem::path& path, int flags);

}  // namespace dorven::platform
