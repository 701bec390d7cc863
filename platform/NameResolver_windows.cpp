#include "platform/NameResolver.h"

#include "platform/Utf8Path.h"

namespace dorven::platform {

// Windows matches names without regard to case itself, so the names are
// taken as given and no folder on the way is listed.
std::filesystem::path resolveNames(const std::filesystem::path& root, const DrivePath& path) {
  std::filesystem::path host = root;
  for (const std::string& component : path.components) host /= pathFromUtf8(component);
  return host;
}

}  // namespace dorven::platform
