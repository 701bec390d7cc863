// The resident charges: up to three per resident, each with its standard
// charge and the date of its next debit.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::BuildAppChgTable() {}

void TMain::PostanAppchgRecordforThisField(const std::string&, const std::string&) {}

void TMain::Query3CalcFields(tables::Dataset&) {}

}  // namespace dorven::app
