#pragma once
// The Windows half of telling that another program has a file open so that
// nobody else may have it alone. Private to the Windows platform files.

#include <filesystem>

namespace dorven::platform {

// As Storage::heldOpenByAnother.
bool hostHeldOpenByAnother(const std::filesystem::path& file);

}  // namespace dorven::platform
