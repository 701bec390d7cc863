/*
 * Decides whether an amount exceeds 0.001, choosing the comparison at compile time by how many
 * mantissa bits long double has.
 */
#include "common/TenthOfAPenny.h"

#include <limits>

namespace dorven {

bool GreaterThanTenthOfAPenny(double amount) {
  if constexpr (std::numeric_limits<long double>::digits >= 64)
    return greaterThanTenthOfAPennyExtended(amount);
  else
    return greaterThanTenthOfAPennyDouble(amount);
}

bool BeyondTenthOfAPennyEitherWay(double amount) {
  // Negating lets the one-sided test cover credits: -0.5 passes as 0.5.
  return GreaterThanTenthOfAPenny(amount) || GreaterThanTenthOfAPenny(-amount);
}

bool greaterThanTenthOfAPennyExtended(double amount) { return static_cast<long double>(amount) > 0.001L; }

bool greaterThanTenthOfAPennyDouble(double amount) { return amount >= 0.001; }

}  // namespace dorven
