#include "platform/Storage.h"

namespace dorven::platform {

IoError::IoError(const std::filesystem::path& path, const std::string& what)
    : std::runtime_error(path.string() + ": " + what), path_(path), cause_(what) {}

}  // namespace dorven::platform
