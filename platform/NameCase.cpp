/*
 * Compares names byte by byte with ASCII letters folded, for equality and for listing order.
 */
#include "platform/NameCase.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace dorven::platform {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) { return equalIgnoringAsciiCase(a, b); }

int compareNamesIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Unsigned values put bytes above 0x7F after ASCII even where char is signed.
    const auto x = static_cast<unsigned char>(upperAscii(a[i]));
    const auto y = static_cast<unsigned char>(upperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With one name a prefix of the other, the shorter sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace dorven::platform
