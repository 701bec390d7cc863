// The table reader over a data file alone.
#include <cstddef>
#include <cstdint>

#include "platform/testing/MemoryStorage.h"
#include "fuzz/ReadWholeTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorven::platform::testing::MemoryStorage storage;
  storage.put("t/FUZZ.DB", {data, data + size});
  dorven::fuzz::readWholeTable(storage, "t/FUZZ.DB");
  return 0;
}
