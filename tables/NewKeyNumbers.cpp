// The old-to-new resident key lookup of the conversion's later steps.

#include "tables/Catalogue.h"

namespace dorven::tables {

std::int32_t Catalogue::GetNewKeyno(std::int32_t OldKey) {
  if (!ResKeyNosQuery.active()) ResKeyNosQuery.open();
  for (ResKeyNosQuery.first(); !ResKeyNosQuery.eof(); ResKeyNosQuery.next())
    if (ResKeyNosQuery.fieldByName("Oldkeyno").asInteger() == OldKey)
      return static_cast<std::int32_t>(ResKeyNosQuery.fieldByName("Keyno").asInteger());
  return 0;
}

}  // namespace dorven::tables
