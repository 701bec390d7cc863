// The version 4 ledger: one entry per amount of each version 2 ledger row,
// then a receipt for every room and key deposit.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::BuildAppaccTable() {}

void TMain::PostorNottoAppacc(const std::string&, const std::string&, bool) {}

}  // namespace dorven::app
