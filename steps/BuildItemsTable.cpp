// The lookup items: the distinct cleaned texts of ten version 2 fields, each
// numbered by the items table, and the code of a text.

#include "app/Mainmenu.h"
#include "common/Procsfx.h"

namespace dorven::app {

void TMain::BuildItemsTable() {}

bool TMain::AddItems(const std::string&, const std::string&, int) { return true; }

std::int32_t TMain::Getcode(int ItemType, std::string_view Text) {
  if (!Table1.active()) Table1.open();
  const std::string wanted = CapitaliseWords(Text);
  for (Table1.first(); !Table1.eof(); Table1.next())
    if (Table1.fieldByName("ItemType").asInteger() == ItemType && Table1.fieldByName("Item").asString() == wanted)
      return static_cast<std::int32_t>(Table1.fieldByName("Keyno").asInteger());
  return 0;
}

}  // namespace dorven::app
