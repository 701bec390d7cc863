#include "tables/StorageFailure.h"

#include "platform/Storage.h"
#include "tables/DatabaseError.h"

namespace dorven::tables {

bool isStorageFailure(const std::exception& error) {
  if (dynamic_cast<const platform::IoError*>(&error) != nullptr) return true;
  if (dynamic_cast<const TableInUseError*>(&error) != nullptr) return true;
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return isStorageFailure(cause);
  } catch (...) {
    // A cause that is no std::exception says nothing of the storage.
  }
  return false;
}

}  // namespace dorven::tables
