#include "platform/NameResolver.h"

#include <optional>

#include "platform/FileError.h"
#include "platform/HostFiles.h"
#include "platform/NameCase.h"

namespace dorven::platform {

namespace {

// The name of folder's one entry that equals name without regard to case;
// nothing when there is none or the folder does not exist.
std::optional<std::string> findEntry(const std::filesystem::path& folder, const std::string& name,
                                     const DrivePath& path) {
  std::optional<std::string> found;
  visitHostNames(folder, path.text(), [&](std::string_view entryName) {
    if (!sameNameIgnoringCase(entryName, name)) return;
    if (found) {
      throw FileError(path.text(), "the name \"" + name + "\" matches both \"" + *found + "\" and \"" +
                                       std::string(entryName) + "\" in " + folder.string());
    }
    found = entryName;
  });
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
