// The presence threshold of amounts: the 64-bit float nearest 0.001 counts,
// everything below it does not, and the 64-bit form agrees with the extended
// comparison wherever long double can make it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/TenthOfAPenny.h"

namespace dorven {
namespace {

struct Case {
  double amount;
  bool present;
};

std::vector<Case> cases() {
  const double nearest = 0.001;
  const double inf = std::numeric_limits<double>::infinity();
  return {{nearest, true},
          {std::nextafter(nearest, 0.0), false},
          {std::nextafter(nearest, 1.0), true},
          {0.0009, false},
          {0.0011, true},
          {0.004, true},
          {0.0, false},
          {-0.0, false},
          {-0.001, false},
          {-5.0, false},
          {std::numeric_limits<double>::denorm_min(), false},
          {100.001, true},
          {inf, true},
          {-inf, false},
          {std::numeric_limits<double>::quiet_NaN(), false}};
}

TEST(TenthOfAPenny, TheFloatNearestATenthOfAPennyCountsAndAnySmallerDoesNot) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(GreaterThanTenthOfAPenny(c.amount), c.present);
    EXPECT_EQ(greaterThanTenthOfAPennyDouble(c.amount), c.present);
  }
}

TEST(TenthOfAPenny, CreditsCountFromATenthOfAPennyBelowZero) {
  const double nearest = 0.001;
  const Case credits[] = {{-nearest, true},
                          {std::nextafter(-nearest, 0.0), false},
                          {-0.0009, false},
                          {-5.0, true},
                          {nearest, true},
                          {std::nextafter(nearest, 0.0), false},
                          {0.0, false},
                          {std::numeric_limits<double>::quiet_NaN(), false}};
  for (const Case& c : credits) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(BeyondTenthOfAPennyEitherWay(c.amount), c.present);
  }
}

TEST(TenthOfAPenny, ExtendedComparisonGivesTheSameAnswers) {
  if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "long double has no extended mantissa here";
  // The premise of the 64-bit form: the extended value nearest 0.001 lies
  // between the float nearest 0.001 and the float below it.
  EXPECT_LT(static_cast<long double>(std::nextafter(0.001, 0.0)), 0.001L);
  EXPECT_GT(static_cast<long double>(0.001), 0.001L);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(greaterThanTenthOfAPennyExtended(c.amount), c.present);
  }
  // And around the threshold, float by float.
  double amount = 0.001;
  for (int i = 0; i < 64; ++i) amount = std::nextafter(amount, 0.0);
  for (int i = 0; i < 128; ++i, amount = std::nextafter(amount, 1.0))
    EXPECT_EQ(greaterThanTenthOfAPennyExtended(amount), greaterThanTenthOfAPennyDouble(amount)) << amount;
}

}  // namespace
}  // namespace dorven
