/*
 * Runs CheckStartDate on dates on both sides of its limits and compares the full text of each
 * refusal. For accepted dates it also calls LastDayOfMonth, since an accepted date must have a
 * month end that can be computed.
 */
#include "app/StartDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/RunRefusal.h"
#include "common/Procsfx.h"

namespace dorven::app {
namespace {

TEST(StartDateTest, OnlyADateWithAMonthAfterItCanStartARun) {
  struct Case {
    DateTime date;
    std::optional<std::string> refusal;
  };
  const std::string choose = ": choose a date up to 30/11/9999";
  // 01/12/9999 is a real date but too late, so its message quotes it. A day past 31/12/9999 or
  // before 01/01/0001 has no text form, so that message leaves the date out.
  const Case cases[] = {
      {EncodeDate(2016, 5, 10), std::nullopt},
      {EncodeDate(1, 1, 1), std::nullopt},
      {EncodeDate(9999, 11, 30) + 0.9, std::nullopt},
      {EncodeDate(9999, 12, 1), "The date to start charging from, 01/12/9999, is too late" + choose},
      {EncodeDate(9999, 12, 31), "The date to start charging from, 31/12/9999, is too late" + choose},
      {EncodeDate(9999, 12, 31) + 1, "The date to start charging from is not a valid date" + choose},
      {EncodeDate(1, 1, 1) - 1, "The date to start charging from is not a valid date" + choose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    if (!c.refusal) {
      EXPECT_NO_THROW(CheckStartDate(c.date));
      EXPECT_NO_THROW(LastDayOfMonth(c.date));
      continue;
    }
    try {
      CheckStartDate(c.date);
      ADD_FAILURE() << "not refused";
    } catch (const RunRefusal& refusal) {
      EXPECT_EQ(refusal.what(), *c.refusal);
    }
  }
  EXPECT_EQ(LatestStartDate(), EncodeDate(9999, 11, 30));
}

}  // namespace
}  // namespace dorven::app
