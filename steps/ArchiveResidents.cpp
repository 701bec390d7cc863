// Moving residents who left before the chosen day into archive tables.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::ArchiveResidents(const Control*) {}

void TMain::ArchiveandDelete(tables::Table&, const std::string&) {}

}  // namespace dorven::app
