#pragma once
// Validity checks (.VAL) across a restructure. The file holds a private copy
// of the table's field list and the family stamp, so a restructure must
// rewrite it: the checks of fields that kept their place are carried over,
// as they are where the field kept its kind and size, stored again in the new
// kind where it widened exactly (a short to a long, ValidityChecks.h). A
// dropped, moved, narrowed or otherwise changed field, a widened one with a
// table lookup or referential integrity, or a layout the engine does not know
// drops the whole file, with a warning.

#include <string>
#include <vector>

#include "engine/FamilyChange.h"
#include "engine/FamilyRewrite.h"
#include "platform/Storage.h"

namespace dorven::engine {

// Stages the rewritten .VAL in `rewrite`, or marks it removed. Returns the warnings.
std::vector<std::string> carryOverValidity(platform::Storage& storage, const FamilyChange& change,
                                           FamilyRewrite& rewrite);

}  // namespace dorven::engine
