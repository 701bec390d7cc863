/*
 * Maps drive paths to host paths and hands each question to the platform layer. The existence
 * checks catch FileError around the whole platform call, while the comparisons and the probe catch
 * it only around the mapping, in hostFolder, so later errors reach the caller.
 */
#include "app/FolderChecks.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileError.h"
#include "platform/FileFunctions.h"
#include "platform/FolderIdentity.h"

namespace dorven::app {

namespace {

std::optional<std::filesystem::path> hostFolder(const platform::DriveMap& drives, std::string_view folder) {
  try {
    return drives.hostPath(folder);
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

}  // namespace

bool FileExistsAt(platform::Storage& storage, const platform::DriveMap& drives, std::string_view path) {
  try {
    // Any FileError raised here counts as "not there", so false can also mean the path could not
    // be looked up.
    return platform::fileExists(storage, drives, path);
  } catch (const platform::FileError&) {
    return false;
  }
}

bool FolderExistsAt(platform::Storage& storage, const platform::DriveMap& drives, std::string_view path) {
  try {
    return platform::folderExists(storage, drives, path);
  } catch (const platform::FileError&) {
    return false;
  }
}

bool IsSameOrInsideFolder(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                          std::string_view other) {
  const auto inner = hostFolder(drives, folder);
  const auto outer = hostFolder(drives, other);
  // The order matters: folder is the inner path, other the outer. Both optionals are tested before
  // either is dereferenced.
  return inner && outer && platform::isSameOrInsideFolder(storage, *inner, *outer);
}

bool IsSameFolder(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                  std::string_view other) {
  const auto first = hostFolder(drives, folder);
  const auto second = hostFolder(drives, other);
  return first && second && platform::isSameFolder(storage, *first, *second);
}

bool ProbeShowsIn(platform::Storage& storage, const platform::DriveMap& drives, std::string_view folder,
                  const std::vector<std::string>& others) {
  const auto probed = hostFolder(drives, folder);
  if (!probed) return false;
  std::vector<std::filesystem::path> looked;
  for (const std::string& other : others) {
    if (auto host = hostFolder(drives, other)) looked.push_back(std::move(*host));
  }
  // Outside any try, so a probe that fails is not mistaken for one that showed up nowhere.
  return platform::probeShowsIn(storage, *probed, looked);
}

std::string WithBackslash(std::string_view folder) {
  std::string result(folder);
  // empty() comes first because back() on an empty string is undefined. "D:\" stays, "D:\NEW"
  // becomes "D:\NEW\", and "" becomes "\".
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

}  // namespace dorven::app
