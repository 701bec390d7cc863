/*
 * Asks the kernel through the /proc/self/exe link; on failure the IoError names that link, as the
 * program's real path is then unknown.
 */
#include "platform/ProgramPath.h"

#include <system_error>

#include "platform/Storage.h"

namespace dorven::platform {

std::filesystem::path programPath() {
  const std::filesystem::path self = "/proc/self/exe";
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(self, error);
  if (error) throw IoError(self, "cannot read the program's own path: " + error.message());
  return target;
}

}  // namespace dorven::platform
