#pragma once
// Conversion of 8-bit texts between the code pages tables are written in
// (437, 850, 852, 866, 1250, 1251, 1252). Bytes below 0x80 are the same in all
// of them. Between equal code pages the bytes pass unchanged.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dorven::engine {

bool isSupportedCodePage(int codePage);

// True when a byte of `bytes` is 0x80 or above: only such a text can fail to convert.
bool hasNonAsciiByte(std::span<const std::uint8_t> bytes);

class CodePageConverter {
 public:
  // Throws TextConversionError for a code page without a table (unless both are equal).
  CodePageConverter(int fromCodePage, int toCodePage);

  // Throws TextConversionError naming the first character the target cannot
  // hold and the target code page; callers add which table, record and field
  // it came from.
  std::string convert(std::string_view text) const;
  // True when both code pages are the same: texts pass unchanged.
  bool isIdentity() const { return identity_; }

 private:
  [[noreturn]] void refuse(std::uint8_t byte) const;

  static constexpr std::uint16_t kUnmappable = 0xFFFF;
  bool identity_;
  int toCodePage_;
  std::array<std::uint16_t, 256> map_{};
  std::array<char16_t, 128> fromChars_{};  // the characters of the source's bytes 0x80..0xFF
};

}  // namespace dorven::engine
