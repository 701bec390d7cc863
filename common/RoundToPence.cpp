#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/Procsfx.h"

namespace dorven {

namespace {

constexpr double kTwoPow52 = 4503599627370496.0;
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr std::uint64_t kTwoPow53 = std::uint64_t{1} << 53;
constexpr std::uint64_t kTwoPow55 = std::uint64_t{1} << 55;
constexpr std::uint64_t kTwoPow63Int = std::uint64_t{1} << 63;

// Rounds hi + lo, a non-negative value held exactly as the sum of two doubles
// (|lo| at most half a unit in the last place of hi), to the nearest whole
// number, an exact half to the even one. Nothing when it exceeds 2^63 + 1024.
std::optional<std::uint64_t> roundHalfEven(double hi, double lo) {
  if (hi > kTwoPow63) return std::nullopt;
  if (hi < kTwoPow52) {
    // hi has a fraction r; lo (below a quarter) only decides an exact half.
    const double whole = std::floor(hi);
    const double r = hi - whole;
    const auto n = static_cast<std::uint64_t>(whole);
    if (r > 0.5 || (r == 0.5 && lo > 0)) return n + 1;
    if (r < 0.5 || lo < 0) return n;
    return n % 2 == 0 ? n : n + 1;
  }
  // hi is whole; lo may carry whole units and a fraction in multiples of 2^-8.
  const double loWhole = std::floor(lo);
  const double fraction = lo - loWhole;
  std::uint64_t n = static_cast<std::uint64_t>(hi) + static_cast<std::int64_t>(loWhole);
  if (fraction > 0.5 || (fraction == 0.5 && n % 2 != 0)) ++n;
  return n;
}

// a / 100 rounded once to the nearest double, ties to even: for a above 2^53,
// where a itself is no double, the quotient's bits come from long division.
double dividedBy100(std::uint64_t a) {
  if (a <= kTwoPow53) return static_cast<double>(a) / 100.0;
  std::uint64_t bits = a / 100;
  std::uint64_t remainder = a % 100;
  int exponent = 0;
  while (bits < kTwoPow55) {
    remainder *= 2;
    bits = bits * 2 + (remainder >= 100 ? 1 : 0);
    if (remainder >= 100) remainder -= 100;
    --exponent;
  }
  const int dropped = std::bit_width(bits) - 53;
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  const std::uint64_t rest = bits & ((half << 1) - 1);
  std::uint64_t kept = bits >> dropped;
  if (rest > half || (rest == half && (remainder != 0 || kept % 2 != 0))) ++kept;
  return std::ldexp(static_cast<double>(kept), exponent + dropped);
}

}  // namespace

double RoundToPence(double value) {
  const double hi = value * 100;
  if (!std::isfinite(hi)) return 0;
  // The product's rounding error: hi + lo is the product exactly, as an 80-bit
  // register would hold it.
  const double lo = std::fma(value, 100, -hi);
  const bool negative = hi < 0;
  const auto magnitude = negative ? roundHalfEven(-hi, -lo) : roundHalfEven(hi, lo);
  if (!magnitude) return 0;
  const std::uint64_t limit = negative ? kTwoPow63Int : kTwoPow63Int - 1;
  if (*magnitude > limit) return 0;
  if (*magnitude == 0) return 0;
  const double quotient = dividedBy100(*magnitude);
  return negative ? -quotient : quotient;
}

}  // namespace dorven
