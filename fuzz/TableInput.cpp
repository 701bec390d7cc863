/*
 * Packs two files into one fuzz input and takes them apart again: four bytes, lowest first, hold
 * the first file's length, and the bytes of both files follow.
 */
#include "fuzz/TableInput.h"

#include <algorithm>

namespace dorven::fuzz {

std::pair<Bytes, Bytes> splitTwoFiles(std::span<const std::uint8_t> input) {
  if (input.size() < 4) return {Bytes(input.begin(), input.end()), Bytes{}};
  std::uint32_t length = input[0] | input[1] << 8 | input[2] << 16 | static_cast<std::uint32_t>(input[3]) << 24;
  auto rest = input.subspan(4);
  // The length may exceed what is left: 100 with 10 bytes remaining gives all 10 to the first file
  // and leaves the second empty.
  auto firstSize = std::min<std::size_t>(length, rest.size());
  return {Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(firstSize)),
          Bytes(rest.begin() + static_cast<std::ptrdiff_t>(firstSize), rest.end())};
}

Bytes joinTwoFiles(const Bytes& first, const Bytes& second) {
  auto length = static_cast<std::uint32_t>(first.size());
  Bytes out{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

}  // namespace dorven::fuzz
