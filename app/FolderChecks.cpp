#include "app/FolderChecks.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileError.h"
#include "platform/FileFunctions.h"

namespace dorven::app {

namespace {

std::optional<std::filesystem::path> resolvedHostFolder(const platform::DriveMap& drives, std::string_view folder) {
  try {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(drives.hostPath(folder), error);
    if (error) return std::nullopt;
    // A trailing separator leaves an empty last name that would spoil the comparison.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
      resolved = resolved.parent_path();
    return resolved;
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

}  // namespace

bool FileExistsAt(const platform::DriveMap& drives, std::string_view path) {
  try {
    return platform::fileExists(drives, path);
  } catch (const platform::FileError&) {
    return false;
  }
}

bool FolderExistsAt(const platform::DriveMap& drives, std::string_view path) {
  try {
    return platform::folderExists(drives, path);
  } catch (const platform::FileError&) {
    return false;
  }
}

bool IsSameOrInsideFolder(const platform::DriveMap& drives, std::string_view folder, std::string_view other) {
  const auto inner = resolvedHostFolder(drives, folder);
  const auto outer = resolvedHostFolder(drives, other);
  if (!inner || !outer) return false;
  const std::filesystem::path relative = inner->lexically_relative(*outer);
  return !relative.empty() && *relative.begin() != "..";
}

bool IsSameFolder(const platform::DriveMap& drives, std::string_view folder, std::string_view other) {
  const auto first = resolvedHostFolder(drives, folder);
  const auto second = resolvedHostFolder(drives, other);
  return first && second && *first == *second;
}

std::string WithBackslash(std::string_view folder) {
  std::string result(folder);
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

}  // namespace dorven::app
