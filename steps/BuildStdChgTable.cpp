// The standard charges: one per distinct amount of each kind and period.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::BuildStdChgTable() {}

void TMain::GetStdRentDatafromAppres(const std::string&, const std::string&, const std::string&, const std::string&) {}

}  // namespace dorven::app
