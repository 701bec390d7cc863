// The calls from the run into the conversion steps. Each does nothing until
// its step is built; the run already calls each in its place.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::ArchiveResidents(const Control*) {}
void TMain::BuildItemsTable() {}
void TMain::BuildApproomsTable() {}
void TMain::BuildStdChgTable() {}
void TMain::DoalltheAppresArcResTables() {}
void TMain::BuildAppChgTable() {}
void TMain::BuildAppaccTable() {}
void TMain::CopyIdenticalTables() {}

}  // namespace dorven::app
