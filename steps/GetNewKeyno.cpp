// The old-to-new resident key lookup of the conversion's later steps.

#include "app/Mainmenu.h"

namespace dorven::app {

std::int32_t TMain::GetNewKeyno(std::int32_t OldKey) { return newKeyNumbers_.lookup(ResKeyNosQuery, OldKey); }

}  // namespace dorven::app
