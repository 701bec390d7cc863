/*
 * Changes a table's time by reading its header, altering it in memory and putting it back at
 * offset 0.
 */
#include "engine/LastWriteTime.h"

#include "engine/Header.h"
#include "engine/TableHeaderReader.h"

namespace dorven::engine {

void setLastWriteTime(platform::Storage& storage, const std::filesystem::path& file, std::uint32_t unixSeconds) {
  auto out = storage.openWrite(file, platform::OpenMode::Existing);
  TableHeader header = readTableHeader(*out, file);
  header.original.clear();
  header.lastWriteTime = unixSeconds;
  // Keeps the low eight bits: 0x12345678 gives 0x78.
  header.familyStamp = static_cast<std::uint8_t>(unixSeconds);
  out->writeAt(0, serialiseHeader(header));
  out->sync();
}

}  // namespace dorven::engine
