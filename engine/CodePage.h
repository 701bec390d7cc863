#pragma once
// Conversion of 8-bit texts between the code pages tables are written in
// (437, 850, 852, 866, 1250, 1251, 1252). Bytes below 0x80 are the same in all
// of them. Between equal code pages the bytes pass unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorven::engine {

bool isSupportedCodePage(int codePage);

class CodePageConverter {
 public:
  // Throws TextConversionError for a code page without a table (unless both are equal).
  CodePageConverter(int fromCodePage, int toCodePage);

  // Throws TextConversionError naming the first character the target cannot hold;
  // callers add which table, field and record it came from.
  std::string convert(std::string_view text) const;
  // True when both code pages are the same: texts pass unchanged.
  bool isIdentity() const { return identity_; }

 private:
  static constexpr std::uint16_t kUnmappable = 0xFFFF;
  bool identity_;
  std::array<std::uint16_t, 256> map_{};
};

}  // namespace dorven::engine
