/*
 * Answers the questions of folder identity with Win32 calls: a folder is known by its volume and
 * file id, read through an open handle. To learn whether two names share their entries, a new file
 * is created in one folder, its handle closed, and its name looked up in the others. A guard owns
 * the file from then on and deletes it, also when the look throws.
 */
#include "platform/FolderIdentity.h"

#include <random>
#include <sstream>
#include <string>

#include "platform/PlainFile_windows.h"
#include "platform/Storage.h"

namespace dorven::platform {

namespace {

// Unique across processes and calls, and without an extension, so that no
// table search and no other run's probe can match it.
std::string probeName() {
  std::random_device random;
  std::ostringstream name;
  name << kProbeFilePrefix << ::GetCurrentProcessId() << '-' << std::hex << random() << random();
  return name.str();
}

// Removes the probe when the look for it ends, also by an exception.
class PlacedProbe {
 public:
  explicit PlacedProbe(std::filesystem::path path) : path_(std::move(path)) {}
  ~PlacedProbe() {
    if (!removed_) ::DeleteFileW(win32Path(path_).c_str());
  }
  PlacedProbe(const PlacedProbe&) = delete;
  PlacedProbe& operator=(const PlacedProbe&) = delete;

  void remove() {
    // Marked first, so that a failed deletion is reported once and not repeated by the destructor.
    removed_ = true;
    if (!::DeleteFileW(win32Path(path_).c_str()))
      throw IoError(path_, "removing the probe file failed: " + errorTextOf(::GetLastError()));
  }

 private:
  std::filesystem::path path_;
  bool removed_ = false;
};

}  // namespace

// FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. A plain file opens this way too,
// so the attributes must still be checked.
std::optional<FolderIdentity> folderIdentity(const std::filesystem::path& folder) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT: a junction or link leads to its folder.
  Handle handle(::CreateFileW(win32Path(folder).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  HandleInfo info;
  if (!handle.valid() || !examineHandle(handle.get(), info) || !(info.attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return FolderIdentity{info.volume, info.fileId};
}

bool probeShowsIn(const std::filesystem::path& folder, std::span<const std::filesystem::path> others) {
  if (!folderIdentity(folder)) return false;
  const std::string name = probeName();
  const std::filesystem::path path = folder / name;
  Handle created(::CreateFileW(win32Path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created.valid()) {
    // Read at once, before another call can replace the thread's last error.
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return false;
    throw IoError(path, "creating a probe file failed: " + errorTextOf(error), errorCodeOf(error));
  }
  // Windows keeps a deleted file's name until its last handle is closed, so this one must go
  // before the probe is removed.
  created.close();
  PlacedProbe probe(path);
  bool shows = false;
  for (const std::filesystem::path& other : others) {
    if (::GetFileAttributesW(win32Path(other / name).c_str()) != INVALID_FILE_ATTRIBUTES) shows = true;
  }
  probe.remove();
  return shows;
}

}  // namespace dorven::platform
