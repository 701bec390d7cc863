/*
 * Turns the date into text first, which also tests that it is valid, and only then compares its
 * day with the latest start, so that the second refusal can quote it.
 */
#include "app/StartDate.h"

#include <cmath>
#include <string>

#include "app/RunRefusal.h"

namespace dorven::app {

DateTime LatestStartDate() { return EncodeDate(9999, 11, 30); }

void CheckStartDate(DateTime date) {
  const std::string choose = ": choose a date up to " + DateToText(LatestStartDate());
  std::string shown;
  try {
    shown = DateToText(date);
  } catch (const DateError&) {
    throw RunRefusal("The date to start charging from is not a valid date" + choose);
  }
  // trunc drops the time of day, so 30/11/9999 plus 0.9 still passes.
  if (std::trunc(date) > LatestStartDate())
    throw RunRefusal("The date to start charging from, " + shown + ", is too late" + choose);
}

}  // namespace dorven::app
