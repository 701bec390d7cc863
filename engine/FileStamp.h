#pragma once
// What a journal or a plan records of a file it created or keeps, so that
// recovery can tell whether the file is still that file: its size and a
// checksum of its bytes. It tells files apart that differ by accident or by
// later use, not files forged to collide.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/Storage.h"

namespace dorven::engine {

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of bytes given in order, in pieces of any size: the same bytes
// give the same stamp however they are cut.
class StampBuilder {
 public:
  void add(std::span<const std::uint8_t> bytes);
  FileStamp stamp() const;

 private:
  void mix(std::uint64_t word);

  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
  std::uint64_t size_ = 0;
  std::uint64_t pending_ = 0;  // the bytes of an unfinished 8-byte word
};

// Reads the file through `storage` in large pieces. Throws platform::IoError.
FileStamp stampOf(platform::Storage& storage, const std::filesystem::path& file);

// "SIZE:CHECKSUM" (decimal size, hexadecimal checksum), and back; nothing
// for text of any other form.
std::string stampText(const FileStamp& stamp);
std::optional<FileStamp> parseStamp(const std::string& text);

}  // namespace dorven::engine
