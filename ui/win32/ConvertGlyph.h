#pragma once
// The picture of the convert button and the window's icon: an arrow carrying
// a sheet into a box, drawn with GDI.

#include <windows.h>

namespace dorven::ui {

// A size by size 32-bit bitmap with premultiplied alpha; the caller deletes it.
HBITMAP convertGlyphBitmap(int size);
// The same picture as an icon; the caller destroys it.
HICON convertGlyphIcon(int size);

}  // namespace dorven::ui
