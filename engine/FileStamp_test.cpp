/*
 * Checks that a stamp depends on the bytes and not on how they are cut, that a changed or missing
 * byte alters it, and that its text form reads back strictly.
 */
#include "engine/FileStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dorven::engine {
namespace {

// The stamp tells apart contents that differ anywhere, whatever pieces
// they are read in.
TEST(FileStampTest, SameBytesSameStampHoweverCutAndAnyChangeTells) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  StampBuilder whole;
  whole.add(bytes);
  // Cuts of 1, 3 and 13 end inside 8-byte words, 8 keeps to their bounds, and 999 leaves a last
  // piece of one byte.
  for (std::size_t cut : {1u, 3u, 8u, 13u, 999u}) {
    StampBuilder pieces;
    for (std::size_t at = 0; at < bytes.size(); at += cut)
      pieces.add(std::span<const std::uint8_t>(bytes).subspan(at, std::min(cut, bytes.size() - at)));
    EXPECT_EQ(pieces.stamp(), whole.stamp()) << cut;
  }
  // Both ends of the first word, the start of the second, a middle byte and the last one.
  for (std::size_t at : {0u, 7u, 8u, 500u, 999u}) {
    std::vector<std::uint8_t> changed = bytes;
    changed[at] ^= 0x80;
    StampBuilder other;
    other.add(changed);
    EXPECT_NE(other.stamp(), whole.stamp()) << at;
  }
  StampBuilder shorter;
  shorter.add(std::span<const std::uint8_t>(bytes).first(999));
  EXPECT_NE(shorter.stamp(), whole.stamp());
  EXPECT_EQ(parseStamp(stampText(whole.stamp())), whole.stamp());
  for (const char* text : {"", "12", ":ab", "12:", "12:xyz", "-1:ab", "12:ab "}) EXPECT_EQ(parseStamp(text), std::nullopt) << text;
}

}  // namespace
}  // namespace dorven::engine
