/*
 * Holds the storage helpers built purely on the virtual calls of Storage, so they work the same
 * with a test's replacement, plus the IoError constructor.
 */
#include "platform/Storage.h"

#include <algorithm>

namespace dorven::platform {

IoError::IoError(const std::filesystem::path& path, const std::string& what, std::error_code code)
    : std::runtime_error(path.string() + ": " + what), path_(path), reason_(what), code_(code) {}

std::vector<std::string> namesIn(Storage& storage, const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (FolderEntry& entry : storage.list(folder)) names.push_back(std::move(entry.name));
  // Storage::list promises no order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool isFolder(Storage& storage, const std::filesystem::path& folder) {
  // A missing entry gives false, while any other failed examination throws from examine.
  const std::optional<EntryInfo> info = storage.examine(folder, Links::Follow);
  return info && info->kind == EntryKind::Folder;
}

void createFolders(Storage& storage, const std::filesystem::path& folder) {
  std::filesystem::path level;
  // Goes from the top down because createFolder needs the parent: `/a/b` is handled as `/`, `/a`,
  // `/a/b`. Levels already created stay when a later one fails.
  for (const std::filesystem::path& name : folder) {
    level /= name;
    const std::optional<EntryInfo> info = storage.examine(level, Links::Follow);
    if (!info) storage.createFolder(level);
    else if (info->kind != EntryKind::Folder) throw IoError(level, "create folder failed: a file of that name exists");
  }
}

}  // namespace dorven::platform
