#pragma once
// Whether an amount counts as present: greater than 0.001 compared in 80-bit
// extended precision against the extended value nearest 0.001, so that an
// amount stored as the 64-bit float nearest 0.001 counts (it lies just above
// 0.001) while any smaller float does not.

namespace dorven {

// The comparison the conversion makes, the same on every platform.
bool GreaterThanTenthOfAPenny(double amount);

// The same rule for amounts that may be credits: a tenth of a penny or more
// either side of zero.
bool BeyondTenthOfAPennyEitherWay(double amount);

// The comparison carried out in long double: right only where long double
// has at least the 64-bit mantissa of the extended format (x86-64).
bool greaterThanTenthOfAPennyExtended(double amount);

// The same answer in 64-bit floats, for platforms whose long double is the
// 64-bit float: the extended value nearest 0.001 lies strictly between the
// float nearest 0.001 and the float just below it, so a float is greater than
// it exactly when it is at least the float nearest 0.001.
bool greaterThanTenthOfAPennyDouble(double amount);

}  // namespace dorven
