// The version 4 rooms: each version 2 room with item numbers for its texts.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::BuildApproomsTable() {}

void TMain::Table4CalcFields(tables::Dataset&) {}

}  // namespace dorven::app
