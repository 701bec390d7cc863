#include "platform/WriteProbe.h"

#include <string>

#include "platform/FolderIdentity.h"

namespace dorven::platform {

namespace {

// The words of the host's error, or the storage's own reason when it gave none.
std::string why(const IoError& error) { return error.code() ? error.code().message() : error.reason(); }

}  // namespace

void probeWrite(Storage& storage, const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / probeFileName();
  try {
    storage.openWrite(probe, OpenMode::CreateNew);
  } catch (const IoError& error) {
    throw IoError(probe, "creating a probe file failed: " + why(error), error.code());
  }
  try {
    storage.remove(probe);
  } catch (const IoError& error) {
    throw IoError(probe, "removing the probe file failed: " + why(error), error.code());
  }
}

}  // namespace dorven::platform
