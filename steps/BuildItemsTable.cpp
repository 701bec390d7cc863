// The lookup items: the distinct cleaned texts of ten version 2 fields, each
// numbered by the items table, and the code of a text.

#include <exception>

#include "app/Mainmenu.h"
#include "common/Procsfx.h"
#include "tables/StorageFailure.h"

namespace dorven::app {

namespace {

struct ItemList {
  const char* field;
  const char* table;
  int itemType;
};

// In the order they are filled; the bar moves by ten after each.
constexpr ItemList kItemLists[] = {
    {"UNIT_TYPE", "Approoms", 11}, {"BLDG_NAME", "Approoms", 10}, {"Dep", "Appres", 3},
    {"Employorg", "Appres", 4},    {"Cat", "Appres", 5},          {"Howpay", "Appres", 1},
    {"Site", "Approoms", 9},       {"StaffGrp", "Appres", 7},     {"Tenag", "Appres", 6},
    {"Title", "Appres", 8},
};

constexpr int kRentItemType = 2;

}  // namespace

void TMain::BuildItemsTable() {
  ProgressBar2.setPosition(0);
  int order = 0;
  for (const ItemList& list : kItemLists) {
    AddItems(list.field, list.table, list.itemType);
    ProgressBar2.setPosition(10 * ++order);
  }
  Table1.appendRecord({tables::Variant::integer(kRentItemType), tables::Variant::text("Rent")});
  DoLog("Appitems", false);
}

bool TMain::AddItems(const std::string& FieldName, const std::string& TableName, int ItemType) {
  DoLog("Item - " + FieldName + " ", true);
  Query2.close();
  Query2.clearSql();
  Query2.addSqlLine("Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from ");
  Query2.addSqlLine(FieldName + ")))) as " + FieldName + " from " + TableName);
  Query2.open();
  Query2.first();
  if (!Table1.active()) Table1.open();

  const std::string type = std::to_string(ItemType);
  std::string previous;
  const tables::Field& column = Query2.fieldByName(FieldName);
  for (; !Query2.eof(); Query2.next()) {
    // A value made only of blanks and full stops can leave blanks between
    // its stops (". ."); it counts as empty, as an answer table that keeps no
    // trailing blanks would have it.
    const std::string cleaned = column.asString();
    if (column.isNull() || cleaned.find_first_not_of(' ') == std::string::npos) continue;
    const std::string value = CapitaliseWords(cleaned);
    if (value != previous) {
      DoLog(type + " 1 " + value, true);
      DoLog(type + " 2 " + value, true);
      bool appended = false;
      try {
        Table1.appendRecord({tables::Variant::integer(ItemType), tables::Variant::text(value)});
        appended = true;
      } catch (const std::exception& error) {
        // The list goes on without this value; say which one went missing.
        // A failing storage would fail every later value too: it ends the run.
        if (tables::isStorageFailure(error)) throw;
        Memo1.add("WARNING item " + type + " \"" + value + "\" not added: " + error.what());
      }
      if (appended) {
        DoLog(type + " 3 " + value, true);
        DoLog(type + " 4 " + value, true);
        DoLog(type + " 5 " + value, true);
      }
    }
    previous = value;
    DoLog(type + " 6 " + value, false);
  }
  Query2.close();
  DoLog("Item - " + FieldName, false);
  return true;
}

std::int32_t TMain::Getcode(int ItemType, std::string_view Text) {
  if (!Table1.active()) Table1.open();
  return itemCodes_.codeOf(Table1, ItemType, CapitaliseWords(Text));
}

}  // namespace dorven::app
