/*
 * Translates between drive or network paths and host paths. The constructor checks the letters and
 * stores each root resolved and sorted, which the lookups and letters() rely on. Going to the
 * host, a root or share is chosen and resolveNames handles the names below it. Coming back, the
 * network folder is tried first, then the longest drive root that holds the path.
 */
#include "platform/DriveMap.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/FileError.h"
#include "platform/HostFiles.h"
#include "platform/NameResolver.h"
#include "platform/Utf8Path.h"

namespace dorven::platform {

namespace {

bool holds(const std::filesystem::path& root, const std::filesystem::path& path) {
  // A path outside root comes out relative to it with a leading "..": /c/DeepX against /c/Deep
  // gives ../DeepX. Comparing whole components this way keeps a longer name from passing as a
  // sub-folder. The root itself gives ".", which counts as held.
  const std::filesystem::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

DriveMap::DriveMap(const std::vector<Drive>& drives, std::optional<std::filesystem::path> network)
    : network_(std::move(network)) {
  // hostPath appends the server straight after this text, and networkPath compares it as a prefix;
  // the closing separator keeps "unc" from matching "unc2".
  if (network_ && !network_->native().ends_with(std::filesystem::path::preferred_separator))
    network_ = std::filesystem::path(network_->native() + std::filesystem::path::preferred_separator);
  for (const auto& [letter, folder] : drives) {
    // Folding first makes 'c' and 'C' collide in the duplicate check below.
    const char drive = upperAscii(letter);
    if (drive < 'A' || drive > 'Z') {
      throw FileError(std::string(1, letter), "not a drive letter");
    }
    if (std::any_of(roots_.begin(), roots_.end(), [&](const Root& root) { return root.drive == drive; })) {
      throw FileError(std::string{drive, ':'}, "drive mapped twice");
    }
    roots_.push_back({drive, resolvedHostPath(folder)});
  }
  std::sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) { return a.drive < b.drive; });
}

std::vector<char> DriveMap::letters() const {
  std::vector<char> letters;
  for (const Root& root : roots_) letters.push_back(root.drive);
  return letters;
}

std::filesystem::path DriveMap::hostPath(std::string_view drivePath) const {
  return hostPath(DrivePath::parse(drivePath));
}

std::filesystem::path DriveMap::hostPath(const DrivePath& drivePath) const {
  if (drivePath.isNetwork()) {
    if (!network_) throw FileError(drivePath.text(), "network paths lead to no host folder here");
    // Joined as text: on Windows "\\" and a server make the root of a path.
    const std::filesystem::path share(network_->native() + pathFromUtf8(drivePath.server).native() +
                                      std::filesystem::path::preferred_separator +
                                      pathFromUtf8(drivePath.share).native());
    // Server and share are already in the host path, so only the names below the share are left to
    // resolve.
    DrivePath below;
    below.components = drivePath.components;
    return resolveNames(share, below);
  }
  const auto root = std::find_if(roots_.begin(), roots_.end(),
                                 [&](const Root& candidate) { return candidate.drive == drivePath.drive; });
  if (root == roots_.end()) {
    throw FileError(drivePath.text(), std::string("drive ") + drivePath.drive + ": is not mapped to a host folder");
  }
  return resolveNames(root->folder, drivePath);
}

std::optional<std::string> DriveMap::networkPath(const std::filesystem::path& hostPath) const {
  if (!network_) return std::nullopt;
  const auto& prefix = network_->native();
  // Links are not followed here: the network folder is kept as given, so the path must be compared
  // as given too.
  const auto text = std::filesystem::absolute(hostPath).lexically_normal().native();
  if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  DrivePath result;
  for (const std::filesystem::path& part : std::filesystem::path(text.substr(prefix.size()))) {
    const std::string name = utf8FromPath(part);
    if (name.empty() || name == ".") continue;
    // The first name is the server, the second the share and the rest components: srv/dorven/Data
    // gives \\srv\dorven\Data.
    if (result.server.empty()) result.server = name;
    else if (result.share.empty()) result.share = name;
    else result.components.push_back(name);
  }
  // A server folder alone is no network path; drivePath then looks for a drive that holds it.
  if (result.share.empty()) return std::nullopt;
  return result.text();
}

std::string DriveMap::drivePath(const std::filesystem::path& hostPath) const {
  if (auto network = networkPath(hostPath)) return *network;
  // The path as given comes first, so a link inside a drive keeps its own
  // name; its resolved form finds roots reached through links.
  const std::filesystem::path candidates[] = {std::filesystem::absolute(hostPath).lexically_normal(),
                                              resolvedHostPath(hostPath)};
  const Root* best = nullptr;
  std::filesystem::path bestPath;
  for (const std::filesystem::path& candidate : candidates) {
    for (const Root& root : roots_) {
      if (!holds(root.folder, candidate)) continue;
      // Of two nested roots the longer is the deeper one. Since the comparison is strict, the path
      // as given wins when both candidates reach the same root.
      if (best == nullptr || root.folder.native().size() > best->folder.native().size()) {
        best = &root;
        bestPath = candidate;
      }
    }
  }
  if (best == nullptr) throw FileError(hostPath.string(), "lies outside every mapped drive");
  DrivePath result;
  result.drive = best->drive;
  for (const std::filesystem::path& part : bestPath.lexically_relative(best->folder)) {
    // For the root itself the relative path is ".", which leaves no components; a trailing
    // separator yields an empty part, skipped as well.
    if (!part.empty() && part != ".") result.components.push_back(part.string());
  }
  return result.text();
}

}  // namespace dorven::platform
