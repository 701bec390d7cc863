#include "platform/FolderIdentity.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace dorven::platform {

namespace {

// The identities from folder up to the root, each parent reached by the
// host's own `..`, so links and mounts on the way count as the host takes them.
std::vector<FolderIdentity> chainUpFrom(Storage& storage, std::filesystem::path folder, FolderIdentity identity) {
  std::vector<FolderIdentity> chain{identity};
  while (true) {
    folder /= "..";
    const auto parent = folderIdentity(storage, folder);
    if (!parent || *parent == chain.back()) return chain;  // the root is its own parent
    chain.push_back(*parent);
  }
}

// The words of the host's error, or the storage's own reason when it gave none.
std::string why(const IoError& error) { return error.code() ? error.code().message() : error.reason(); }

// Removes the probe when the look for it ends, also by an exception.
class PlacedProbe {
 public:
  PlacedProbe(Storage& storage, std::filesystem::path path) : storage_(storage), path_(std::move(path)) {}
  ~PlacedProbe() {
    if (removed_) return;
    try {
      storage_.remove(path_);
    } catch (const IoError&) {
      // The error on its way out is the one to report.
    }
  }
  PlacedProbe(const PlacedProbe&) = delete;
  PlacedProbe& operator=(const PlacedProbe&) = delete;

  void remove() {
    removed_ = true;
    try {
      storage_.remove(path_);
    } catch (const IoError& error) {
      throw IoError(path_, "removing the probe file failed: " + why(error), error.code());
    }
  }

 private:
  Storage& storage_;
  std::filesystem::path path_;
  bool removed_ = false;
};

bool isRefusedByTheHost(const std::error_code& code) {
  return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
         code == std::errc::read_only_file_system;
}

// True when the entry at path is there, a link to nothing included.
bool entryShows(Storage& storage, const std::filesystem::path& path) {
  try {
    return storage.examine(path, Links::DoNotFollow).has_value();
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace

std::string probeFileName() {
  std::random_device random;
  std::ostringstream name;
  name << kProbeFilePrefix << random() << '-' << std::hex << random() << random();
  return name.str();
}

std::optional<FolderIdentity> folderIdentity(Storage& storage, const std::filesystem::path& folder) {
  std::optional<EntryInfo> info;
  try {
    info = storage.examine(folder, Links::Follow);
  } catch (const IoError&) {
    return std::nullopt;  // out of reach is no folder to be the same as another
  }
  if (!info || info->kind != EntryKind::Folder) return std::nullopt;
  return info->identity;
}

FolderPlace folderPlace(Storage& storage, const std::filesystem::path& folder) {
  const std::filesystem::path absolute = std::filesystem::absolute(folder);
  // `reached` exists and is left to the host to resolve; the names after the
  // first missing one are folders still to be created, free of links, so
  // their `..` simply takes the last of them back.
  std::filesystem::path reached = absolute.root_path();
  std::vector<std::filesystem::path> missing;
  for (const std::filesystem::path& part : absolute.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (missing.empty())
        reached /= part;
      else
        missing.pop_back();
    } else if (missing.empty() && folderIdentity(storage, reached / part)) {
      reached /= part;
    } else {
      missing.push_back(part);
    }
  }
  const auto identity = folderIdentity(storage, reached);
  if (!identity) return {};
  return {missing.empty(), chainUpFrom(storage, reached, *identity)};
}

bool isSameFolder(Storage& storage, const std::filesystem::path& folder, const std::filesystem::path& other) {
  const FolderPlace first = folderPlace(storage, folder);
  const FolderPlace second = folderPlace(storage, other);
  return first.exists && second.exists && first.chain.front() == second.chain.front();
}

bool isSameOrInsideFolder(Storage& storage, const std::filesystem::path& folder, const std::filesystem::path& other) {
  const auto outer = folderIdentity(storage, other);
  if (!outer) return false;
  const std::vector<FolderIdentity> chain = folderPlace(storage, folder).chain;
  return std::find(chain.begin(), chain.end(), *outer) != chain.end();
}

bool probeShowsIn(Storage& storage, const std::filesystem::path& folder,
                  std::span<const std::filesystem::path> others) {
  if (!folderIdentity(storage, folder)) return false;
  const std::string name = probeFileName();
  const std::filesystem::path path = folder / name;
  try {
    storage.openWrite(path, OpenMode::CreateNew);
  } catch (const IoError& error) {
    if (isRefusedByTheHost(error.code())) return false;
    throw IoError(path, "creating a probe file failed: " + why(error), error.code());
  }
  PlacedProbe probe(storage, path);
  bool shows = false;
  for (const std::filesystem::path& other : others)
    if (entryShows(storage, other / name)) shows = true;
  probe.remove();
  return shows;
}

}  // namespace dorven::platform
