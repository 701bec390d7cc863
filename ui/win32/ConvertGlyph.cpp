/*
 * Draws a small picture with GDI into a 32-bit DIB section and then sets the alpha bytes by hand,
 * because GDI drawing does not supply them. convertGlyphBitmap fills the pixels with a key colour,
 * paints three polygons over it and turns whatever kept the key into transparency.
 * convertGlyphIcon wraps that same bitmap in an icon.
 */
#include "ui/win32/ConvertGlyph.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dorven::ui {

namespace {

// Painted on first; what still has it afterwards is transparent.
constexpr std::uint32_t kBackground = 0x00FF00FF;

void polygon(HDC dc, int size, COLORREF edge, COLORREF fill, std::initializer_list<POINT> at16) {
  std::vector<POINT> points;
  // Corners are given on a 16 by 16 grid: with size 24 the corner {8, 12} becomes pixel {12, 18}.
  // The division drops fractions.
  for (const POINT& p : at16) points.push_back({p.x * size / 16, p.y * size / 16});
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Polygon(dc, points.data(), static_cast<int>(points.size()));
  // GDI objects must not be deleted while selected, so the old ones go back first.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

HBITMAP convertGlyphBitmap(int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  const int count = size * size;
  for (int i = 0; i < count; ++i) pixels[i] = kBackground;

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  polygon(dc, size, RGB(110, 70, 20), RGB(222, 178, 104), {{1, 8}, {4, 8}, {8, 12}, {11, 8}, {14, 8}, {14, 14}, {1, 14}});
  polygon(dc, size, RGB(120, 120, 120), RGB(255, 255, 255), {{5, 0}, {10, 0}, {10, 5}, {5, 5}});
  polygon(dc, size, RGB(20, 100, 200), RGB(20, 100, 200), {{7, 5}, {9, 5}, {9, 7}, {11, 7}, {8, 10}, {5, 7}, {7, 7}});
  // GDI may hold drawing calls back in a batch; they must reach the memory before the pixels are
  // read directly.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);

  // At alpha 255 the premultiplied colour equals the plain one, so painted pixels keep their RGB.
  for (int i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFF) == kBackground ? 0 : (pixels[i] | 0xFF000000);
  return bitmap;
}

HICON convertGlyphIcon(int size) {
  HBITMAP colour = convertGlyphBitmap(size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

}  // namespace dorven::ui
