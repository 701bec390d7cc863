// The version 4 residents and archive tables: new keys beside the old ones,
// item numbers and flags for the texts.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::DoalltheAppresArcResTables() {}

void TMain::BuildAppresArcResTable(const std::string&) {}

void TMain::Table6CalcFields(tables::Dataset&) {}

}  // namespace dorven::app
