// The version 4 rooms: each version 2 room with item numbers for its texts.

#include "app/Mainmenu.h"

namespace dorven::app {

namespace {

// These numbers must equal the types under which BuildItemsTable files the same fields: 9 for
// Site, 10 for BLDG_NAME, 11 for UNIT_TYPE. Otherwise Getcode searches the wrong list.
constexpr int kSiteItems = 9;
constexpr int kBuildingItems = 10;
constexpr int kUnitTypeItems = 11;

}  // namespace

void TMain::BuildApproomsTable() {
  DoLog("Approoms", true);
  Table5.open();
  Table4.open();
  ProgressBar2.setPosition(0);
  ProgressBar2.setMax(static_cast<int>(Table4.recordCount()));
  // The first eleven fields of the version 4 room, in its field order.
  const char* const carried[] = {"UNIT_ID", "FLAT_NO",          "ROOM_NO",   "TEL_NO",   "UNIT_NOTES", "FLOORNO",
                                 "UNIT_REPORTNOTES", "DoorKeyNo", "SiteCode", "Bldgcode", "typecode"};
  for (Table4.first(); !Table4.eof(); Table4.next()) {
    // A room without UNIT_ID is left out but still moves the bar.
    if (!Table4.fieldByName("UNIT_ID").isNull()) {
      std::vector<std::optional<tables::Variant>> values;
      // Values reach Table5 by position, so the order of carried matters.
      for (const char* field : carried) values.emplace_back(Table4.fieldByName(field).value());
      Table5.appendRecord(values);
    }
    ProgressBar2.setPosition(ProgressBar2.position() + 1);
  }
  Table4.close();
  ProgressBar2.setPosition(100);
  Table5.close();
  DoLog("Approoms", false);
}

// Fills the three code fields that BuildApproomsTable reads from Table4 like stored ones.
void TMain::Table4CalcFields(tables::Dataset& DataSet) {
  const auto codeFor = [&](const char* textField, const char* codeField, int itemType) {
    const tables::Field& text = DataSet.fieldByName(textField);
    // A blank text leaves its code unset; a text with no matching item gets 0.
    if (!text.isNull()) DataSet.fieldByName(codeField).setValue(tables::Variant::integer(Getcode(itemType, text.asString())));
  };
  codeFor("SITE", "SiteCode", kSiteItems);
  codeFor("BLDG_NAME", "Bldgcode", kBuildingItems);
  codeFor("UNIT_TYPE", "typecode", kUnitTypeItems);
}

}  // namespace dorven::app
