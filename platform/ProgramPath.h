#pragma once
// The full host path of the running program's own file. Throws IoError when
// the system cannot tell it.

#include <filesystem>

namespace dorven::platform {

std::filesystem::path programPath();

}  // namespace dorven::platform
