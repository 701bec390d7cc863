/*
 * Builds the message as "path: what" and keeps the path separately.
 */
#include "platform/FileError.h"

#include <utility>

namespace dorven::platform {

// The base class is initialised before path_, so the message copies path before it is moved from.
FileError::FileError(std::string path, const std::string& what)
    : std::runtime_error(path + ": " + what), path_(std::move(path)) {}

}  // namespace dorven::platform
