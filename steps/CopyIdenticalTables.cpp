// The nine tables whose layout did not change, carried over last.

#include "app/Mainmenu.h"

namespace dorven::app {

void TMain::CopyIdenticalTables() {}

}  // namespace dorven::app
