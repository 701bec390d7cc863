#pragma once
// The system's folder chooser (the common item dialog picking folders, which
// can make a new folder), opening on a drive path and answering in one.

#include <windows.h>

#include <optional>
#include <string>

#include "platform/DriveMap.h"

namespace dorven::ui {

// The chosen folder as a drive path, or nullopt when cancelled. Throws
// std::runtime_error when the chooser cannot be shown.
std::optional<std::string> chooseShellFolder(HWND owner, const platform::DriveMap& drives,
                                             const std::string& startFolder);

}  // namespace dorven::ui
