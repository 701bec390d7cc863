#include "engine/FileStamp.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

namespace dorven::engine {

namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ULL;
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

// A word at a time rather than FNV's byte at a time: the ledger is read
// whole for every stamp, and this keeps the checksum well below the cost of
// reading it. The xor-shift carries the high bits down, so that changes in
// two words cannot cancel in the low bits alone.
void StampBuilder::mix(std::uint64_t word) {
  hash_ = (hash_ ^ word) * kPrime;
  hash_ ^= hash_ >> 29;
}

void StampBuilder::add(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && size_ % 8 != 0) {
    pending_ |= std::uint64_t{bytes[at++]} << (8 * (size_ % 8));
    if (++size_ % 8 == 0) {
      mix(pending_);
      pending_ = 0;
    }
  }
  for (; at + 8 <= bytes.size(); at += 8, size_ += 8) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, bytes.data() + at, sizeof word);  // the same little-endian word, in one load
    } else {
      for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    mix(word);
  }
  for (; at < bytes.size(); ++at, ++size_) pending_ |= std::uint64_t{bytes[at]} << (8 * (size_ % 8));
}

FileStamp StampBuilder::stamp() const {
  StampBuilder last = *this;
  if (size_ % 8 != 0) last.mix(pending_);
  last.mix(size_);
  return {size_, last.hash_};
}

FileStamp stampOf(platform::Storage& storage, const std::filesystem::path& file) {
  const auto source = storage.openRead(file);
  StampBuilder builder;
  std::vector<std::uint8_t> buffer(kChunk);
  for (std::uint64_t offset = 0;;) {
    const std::size_t read = source->readAt(offset, buffer);
    if (read == 0) break;
    builder.add(std::span<const std::uint8_t>(buffer.data(), read));
    offset += read;
  }
  return builder.stamp();
}

std::string stampText(const FileStamp& stamp) {
  char hex[17];
  const auto end = std::to_chars(hex, hex + sizeof hex, stamp.checksum, 16).ptr;
  return std::to_string(stamp.size) + ":" + std::string(hex, end);
}

std::optional<FileStamp> parseStamp(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  FileStamp stamp;
  const char* first = text.data();
  const char* middle = first + colon;
  const char* last = first + text.size();
  const auto size = std::from_chars(first, middle, stamp.size);
  const auto checksum = std::from_chars(middle + 1, last, stamp.checksum, 16);
  if (size.ec != std::errc() || size.ptr != middle || colon == 0 || checksum.ec != std::errc() ||
      checksum.ptr != last || middle + 1 == last)
    return std::nullopt;
  return stamp;
}

}  // namespace dorven::engine
