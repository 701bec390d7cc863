#include "platform/FolderIdentity.h"

#include <algorithm>
#include <string>

namespace dorven::platform {

namespace {

// The identities from folder up to the root, each parent reached by the
// host's own `..`, so links and mounts on the way count as the host takes them.
std::vector<FolderIdentity> chainUpFrom(std::filesystem::path folder, FolderIdentity identity) {
  std::vector<FolderIdentity> chain{identity};
  while (true) {
    folder /= "..";
    const auto parent = folderIdentity(folder);
    if (!parent || *parent == chain.back()) return chain;  // the root is its own parent
    chain.push_back(*parent);
  }
}

}  // namespace

FolderPlace folderPlace(const std::filesystem::path& folder) {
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
    } else if (missing.empty() && folderIdentity(reached / part)) {
      reached /= part;
    } else {
      missing.push_back(part);
    }
  }
  const auto identity = folderIdentity(reached);
  if (!identity) return {};
  return {missing.empty(), chainUpFrom(reached, *identity)};
}

bool isSameFolder(const std::filesystem::path& folder, const std::filesystem::path& other) {
  const FolderPlace first = folderPlace(folder);
  const FolderPlace second = folderPlace(other);
  return first.exists && second.exists && first.chain.front() == second.chain.front();
}

bool isSameOrInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& other) {
  const auto outer = folderIdentity(other);
  if (!outer) return false;
  const std::vector<FolderIdentity> chain = folderPlace(folder).chain;
  return std::find(chain.begin(), chain.end(), *outer) != chain.end();
}

}  // namespace dorven::platform
