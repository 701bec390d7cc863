#pragma once
// The sample's one source of chance: a small generator (splitmix64) whose
// sequence is fixed by its seed on every platform and standard library, so a
// seed always gives the same folder.

#include <cstdint>
#include <vector>

namespace dorven::sample {

class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0 to n - 1; n must be positive.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // lo to hi, both included.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // True with the chance percent / 100.
  bool percent(int chance) { return below(100) < chance; }
  bool oneIn(int n) { return below(n) == 0; }

  template <class T>
  const T& pick(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(below(static_cast<int>(choices.size())))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace dorven::sample
