#pragma once
// The date a run starts charging from. The run needs the end of that date's
// month, found as the day before the first of the next month; for a date in
// December 9999 that first lies past the last date there is, and the run would
// stop there, after it had changed the old folder. So the start date is
// checked before anything changes, and the picker offers no later one.

#include "common/DateTime.h"

namespace dorven::app {

// 30/11/9999: the last day whose month is followed by another.
DateTime LatestStartDate();

// Throws RunRefusal for a start date that is no valid date or lies after
// LatestStartDate, saying which dates can be chosen.
void CheckStartDate(DateTime date);

}  // namespace dorven::app
