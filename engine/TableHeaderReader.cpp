/*
 * Reads a fixed-size probe from the start of the file, and reads again at the header's own stated
 * size only when that is larger, before parsing.
 */
#include "engine/TableHeaderReader.h"

#include "engine/Codec.h"

namespace dorven::engine {

TableHeader readTableHeader(const platform::ReadableFile& file, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(kHeaderProbeSize);
  // Cut to the bytes really read, so parseHeader sees a short file as short.
  bytes.resize(file.readAt(0, bytes));
  if (bytes.size() == kHeaderProbeSize) {
    std::size_t headerSize = codec::getU16(&bytes[2]);
    if (headerSize > kHeaderProbeSize) {
      bytes.resize(headerSize);
      bytes.resize(file.readAt(0, bytes));
    }
  }
  return parseHeader(bytes, path);
}

}  // namespace dorven::engine
