/*
 * Takes a snapshot of all windows below the given one, nested and hidden ones included, through an
 * EnumChildWindows callback that appends to a local list.
 */
#include "ui/win32/testing/ChildWindows.h"

#include "ui/win32/WideText.h"

namespace dorven::ui::testing {

std::vector<Child> childrenOf(HWND window) {
  struct Walk {
    HWND parent;
    std::vector<Child> found;
  } walk{window, {}};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM into) -> BOOL {
        auto& walk = *reinterpret_cast<Walk*>(into);
        wchar_t windowClass[64] = {};
        GetClassNameW(child, windowClass, 64);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        RECT place{};
        GetWindowRect(child, &place);
        // Converts both corners from screen coordinates, the null source, to the client area of
        // the window asked about, even for a child nested deeper.
        MapWindowPoints(nullptr, walk.parent, reinterpret_cast<POINT*>(&place), 2);
        walk.found.push_back({child, utf8(windowClass), utf8(text), place});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.found;
}

}  // namespace dorven::ui::testing
