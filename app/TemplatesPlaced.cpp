// Whether every template reached the target whole. The copy of a single file
// reports nothing, as the preparation always did; this check, before the old
// folder changes, finds what did not arrive and says why, so that a run never
// starts on a target that lacks a table, holds a part of one, or keeps a
// file that the deletion could not remove.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/Mainmenu.h"
#include "platform/FileFunctions.h"
#include "platform/NameCase.h"
#include "platform/Storage.h"

namespace dorven::app {

namespace {

bool sameBytes(platform::Storage& storage, const std::filesystem::path& first, const std::filesystem::path& second) {
  const auto a = storage.openRead(first);
  const auto b = storage.openRead(second);
  if (a->size() != b->size()) return false;
  std::array<std::uint8_t, 1 << 16> bytesA;
  std::array<std::uint8_t, 1 << 16> bytesB;
  for (std::uint64_t offset = 0; offset < a->size();) {
    const std::size_t got = a->readAt(offset, bytesA);
    if (got == 0 || b->readAt(offset, std::span(bytesB.data(), got)) != got ||
        !std::equal(bytesA.begin(), bytesA.begin() + static_cast<std::ptrdiff_t>(got), bytesB.begin()))
      return false;
    offset += got;
  }
  return true;
}

// The entry of that name in the target folder, matched without regard to case.
std::optional<platform::FoundEntry> entryAt(platform::Storage& storage, const platform::DriveMap& drives,
                                            const std::string& path, const std::string& name) {
  for (platform::FoundEntry& entry : platform::findFiles(storage, drives, path, platform::faAnyFile))
    if (platform::sameNameIgnoringCase(entry.name, name)) return entry;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TMain::templateNotPlaced() const {
  platform::Storage& storage = Database2.storage();
  for (const platform::FoundEntry& entry :
       platform::findFiles(env_.storage, env_.drives, RunSettings.EmptyFilesDir + "*.*", platform::faAnyFile)) {
    // Sub-folders of the template folder are not copied.
    if ((entry.attributes & platform::faDirectory) != 0) continue;
    const std::string target = RunSettings.NewDataDir + entry.name;
    const auto failed = failedCopies_.find(target);
    const std::optional<platform::FoundEntry> standing = entryAt(env_.storage, env_.drives, target, entry.name);
    if (!standing) {
      if (failed != failedCopies_.end()) return failed->second;
      return entry.name + " was not copied into the target folder";
    }
    if ((standing->attributes & platform::faDirectory) != 0)
      return entry.name + " could not be replaced: a folder of that name stands in the target folder";
    // The run writes into every table it was given: a read-only one would
    // stop it after the old folder had changed.
    if ((standing->attributes & platform::faReadOnly) != 0)
      return entry.name + " could not be replaced: a read-only file of that name stands in the target folder";
    try {
      if (sameBytes(storage, env_.drives.hostPath(RunSettings.EmptyFilesDir + entry.name),
                    env_.drives.hostPath(target)))
        continue;
    } catch (const platform::IoError& error) {
      return std::string(error.what());
    }
    if (failed != failedCopies_.end())
      return entry.name +
             " could not be replaced: a file of that name stands in the target folder and could not be deleted";
    return entry.name + " in the target folder differs from its template";
  }
  return std::nullopt;
}

}  // namespace dorven::app
