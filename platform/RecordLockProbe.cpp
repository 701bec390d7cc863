/*
 * Maps the drive path to the host, lets the storage probe it, and turns an IoError into a
 * FileError under the drive path.
 */
#include "platform/RecordLockProbe.h"

#include "platform/FileError.h"

namespace dorven::platform {

bool recordLockedByAnother(Storage& storage, const DriveMap& drives, std::string_view path) {
  const std::filesystem::path host = drives.hostPath(path);
  try {
    return storage.recordLockedByAnother(host);
  } catch (const IoError& error) {
    // Uses reason() because what() already begins with the host path, which is added at the end
    // here.
    throw FileError(std::string(path), error.reason() + " (" + host.string() + ")");
  }
}

}  // namespace dorven::platform
