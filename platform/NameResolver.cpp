/*
 * Walks a drive path down from root, listing one folder per component to find the entry's spelling
 * on disk. Each name found extends the host path that the next listing uses; after the first miss
 * nothing more is listed and the remaining names are appended as given.
 */
#include "platform/NameResolver.h"

#include <optional>
#include <system_error>

#include "platform/FileError.h"
#include "platform/NameCase.h"

namespace dorven::platform {

namespace {

// The name of folder's one entry that equals name without regard to case;
// nothing when there is none or the folder does not exist.
std::optional<std::string> findEntry(const std::filesystem::path& folder, const std::string& name,
                                     const DrivePath& path) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    // A missing folder, or a file where a folder was expected, means no match and is no error.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
      return std::nullopt;
    }
    throw FileError(path.text(), "cannot read folder " + folder.string() + ": " + error.message());
  }
  std::optional<std::string> found;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string entryName = entries->path().filename().string();
    if (!sameNameIgnoringCase(entryName, name)) continue;
    // The scan goes on after a match, since only a full listing can reveal a second one.
    if (found) {
      throw FileError(path.text(), "the name \"" + name + "\" matches both \"" + *found + "\" and \"" +
                                       entryName + "\" in " + folder.string());
    }
    found = std::move(entryName);
  }
  // A failed increment also ends the loop, so the error must be checked before found is trusted.
  if (error) throw FileError(path.text(), "cannot read folder " + folder.string() + ": " + error.message());
  return found;
}

}  // namespace

std::filesystem::path resolveNames(const std::filesystem::path& root, const DrivePath& path) {
  std::filesystem::path host = root;
  bool folderExists = true;
  for (const std::string& component : path.components) {
    std::optional<std::string> entry;
    if (folderExists) entry = findEntry(host, component, path);
    folderExists = entry.has_value();
    host /= entry ? *entry : component;
  }
  return host;
}

}  // namespace dorven::platform
