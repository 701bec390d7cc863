#pragma once
// For tests: the child windows of a window as the user sees them, each with
// its class, text and place in the window's client area.

#include <windows.h>

#include <string>
#include <vector>

namespace dorven::ui::testing {

struct Child {
  HWND handle;
  std::string windowClass;
  std::string text;
  RECT place;
};

std::vector<Child> childrenOf(HWND window);

}  // namespace dorven::ui::testing
