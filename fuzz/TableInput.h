#pragma once
// How one fuzz input holds the files of a table: the first file is preceded by
// its length (4 bytes, little-endian), the second is the rest. A length beyond
// the input takes all of it. The seed writer joins files the same way.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace dorven::fuzz {

using Bytes = std::vector<std::uint8_t>;

std::pair<Bytes, Bytes> splitTwoFiles(std::span<const std::uint8_t> input);
Bytes joinTwoFiles(const Bytes& first, const Bytes& second);

}  // namespace dorven::fuzz
