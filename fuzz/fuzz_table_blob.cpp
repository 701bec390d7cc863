// The table reader over a data file and its blob file (TableInput.h).
#include <cstddef>
#include <cstdint>

#include "platform/testing/MemoryStorage.h"
#include "fuzz/ReadWholeTable.h"
#include "fuzz/TableInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [db, mb] = dorven::fuzz::splitTwoFiles({data, size});
  dorven::platform::testing::MemoryStorage storage;
  storage.put("t/FUZZ.DB", std::move(db));
  storage.put("t/FUZZ.MB", std::move(mb));
  dorven::fuzz::readWholeTable(storage, "t/FUZZ.DB");
  return 0;
}
