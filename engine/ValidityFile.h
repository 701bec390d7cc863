#pragma once
// Validity checks (.VAL) across a restructure. The file holds a private copy
// of the table's field list and the family stamp, so a restructure must
// rewrite it: the checks of fields that kept their kind and size are carried
// over to their new positions; checks of a changed or dropped field no longer
// fit and are dropped with a warning. When the file's layout is not one the
// engine knows, it is removed with a warning.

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
