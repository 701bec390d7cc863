// A keyed table's data file and primary index (TableInput.h): the index check
// over both, then the reader over the data file.
#include <cstddef>
#include <cstdint>

#include "engine/Errors.h"
#include "engine/IndexCheck.h"
#include "platform/testing/MemoryStorage.h"
#include "fuzz/ReadWholeTable.h"
#include "fuzz/TableInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [db, px] = dorven::fuzz::splitTwoFiles({data, size});
  dorven::platform::testing::MemoryStorage storage;
  storage.put("t/FUZZ.DB", std::move(db));
  storage.put("t/FUZZ.PX", std::move(px));
  try {
    dorven::engine::checkTableFiles(storage, "t/FUZZ.DB");
  } catch (const dorven::engine::EngineError&) {
  } catch (const dorven::platform::IoError&) {
  }
  dorven::fuzz::readWholeTable(storage, "t/FUZZ.DB");
  return 0;
}
