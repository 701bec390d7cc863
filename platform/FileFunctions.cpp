#include "platform/FileFunctions.h"

#include <algorithm>

#include "platform/FileError.h"
#include "platform/HostFiles.h"
#include "platform/NameCase.h"
#include "platform/Wildcard.h"

namespace dorven::platform {

namespace {

// Attributes that keep an entry out of a search unless the mask asks for them.
constexpr unsigned kOptIn = faHidden | faSysFile | faVolumeID | faDirectory;

int dotRank(const std::string& name) {
  if (name == ".") return 0;
  if (name == "..") return 1;
  return 2;
}

bool listedBefore(const FoundEntry& a, const FoundEntry& b) {
  if (dotRank(a.name) != dotRank(b.name)) return dotRank(a.name) < dotRank(b.name);
  const int order = compareNamesIgnoringCase(a.name, b.name);
  return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

std::vector<FoundEntry> findFiles(const DriveMap& drives, std::string_view pattern, unsigned mask) {
  const std::size_t lastSeparator = pattern.find_last_of("\\/");
  const DrivePath folder =
      DrivePath::parse(pattern.substr(0, lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1));
  const std::string_view namePattern = pattern.substr(lastSeparator + 1);
  if (namePattern.empty()) return {};

  std::optional<std::vector<FoundEntry>> listing = listHostFolder(drives.hostPath(folder), folder.text());
  if (!listing) return {};
  if (!folder.components.empty()) {
    listing->push_back({".", 0, faDirectory});
    listing->push_back({"..", 0, faDirectory});
  }
  std::vector<FoundEntry> found;
  for (FoundEntry& entry : *listing) {
    if ((entry.attributes & kOptIn & ~mask) != 0) continue;
    if (matchesWildcard(namePattern, entry.name)) found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(), listedBefore);
  return found;
}

bool FileSearch::findNext() {
  if (found()) ++index_;
  return found();
}

void FileSearch::findClose() {
  entries_.clear();
  index_ = 0;
}

FileSearch findFirst(const DriveMap& drives, std::string_view pattern, unsigned mask) {
  return FileSearch(findFiles(drives, pattern, mask));
}

void deleteFile(const DriveMap& drives, std::string_view path) {
  deleteHostFile(drives.hostPath(path), std::string(path));
}

void copyFile(const DriveMap& drives, std::string_view source, std::string_view target) {
  copyHostFile(drives.hostPath(source), std::string(source), drives.hostPath(target), std::string(target));
}

void createFolder(const DriveMap& drives, std::string_view path) {
  createHostFolder(drives.hostPath(path), std::string(path));
}

void createFolders(const DriveMap& drives, std::string_view path) {
  const DrivePath full = DrivePath::parse(path);
  DrivePath level{full.drive, {}};
  for (const std::string& component : full.components) {
    level.components.push_back(component);
    const std::filesystem::path host = drives.hostPath(level);
    switch (hostKind(host, level.text())) {
      case HostKind::Folder: break;
      case HostKind::Missing: createHostFolder(host, level.text()); break;
      case HostKind::File: throw FileError(level.text(), "cannot create folder: a file of that name exists");
    }
  }
}

bool fileExists(const DriveMap& drives, std::string_view path) {
  return hostKind(drives.hostPath(path), std::string(path)) == HostKind::File;
}

bool folderExists(const DriveMap& drives, std::string_view path) {
  return hostKind(drives.hostPath(path), std::string(path)) == HostKind::Folder;
}

}  // namespace dorven::platform
