#pragma once
// Which host folder a path reaches, whatever reaches it: another spelling, a
// link, `..`, a second mount. Questions of sameness are answered by the host's
// identities of the folders, never by comparing paths.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::platform {

// The start of the name of the probe file probeShowsIn places for a moment;
// one is left behind only by a run that was killed meanwhile.
inline constexpr const char* kProbeFilePrefix = "dorvenconv-probe-";

// A probe file's name: kProbeFilePrefix and a part unique across processes
// and calls, without an extension, so that no table search and no other
// run's probe can match it.
std::string probeFileName();

// The host's identity of a folder (device and inode on POSIX).
using FolderIdentity = EntryIdentity;

// Each question is asked of storage (Storage::examine, and the probe's file).

// The identity of the folder at path, links followed; nothing when no folder
// can be reached there.
std::optional<FolderIdentity> folderIdentity(Storage& storage, const std::filesystem::path& folder);

// Where a folder is, or would be once created: the identities of the folder
// (or, when it does not exist yet, of the nearest existing folder that would
// hold it) and of every folder above that one as the host walks up by `..`,
// nearest first, up to the root. Empty when not even a folder above exists.
struct FolderPlace {
  bool exists = false;
  std::vector<FolderIdentity> chain;
};
FolderPlace folderPlace(Storage& storage, const std::filesystem::path& folder);

// True when both paths reach one existing folder, a `..` after a name still
// to be created taken as creating the folders would take it.
bool isSameFolder(Storage& storage, const std::filesystem::path& folder, const std::filesystem::path& other);

// True when folder is other or lies below it, or does not exist yet and
// would be created below it.
bool isSameOrInsideFolder(Storage& storage, const std::filesystem::path& folder, const std::filesystem::path& other);

// Whether a file placed in folder shows up in one of others: two names of one
// folder that the host gives different identities (two mounts of one network
// share may show different devices) still share their entries. The probe is
// an empty file of a unique name that no table search matches, created
// exclusively and removed before this returns, also when it throws. False when
// folder does not exist, or when the host forbids creating files in it (then
// nothing can be deleted from it either). Throws IoError when the probe cannot
// be created for another reason, or cannot be removed.
bool probeShowsIn(Storage& storage, const std::filesystem::path& folder, std::span<const std::filesystem::path> others);

}  // namespace dorven::platform
