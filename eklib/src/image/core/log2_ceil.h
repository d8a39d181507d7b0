// The power-of-two exponent that sizes a transform to hold x samples.
#pragma once

#include <cstdint>

// The smallest n in 0..31 with 2^n >= x: 0 for x <= 1, and 31 for anything
// above 2^30 (the search stops there).
[[nodiscard]] constexpr int log2Ceil(int x) {
  int n = 0;
  while (n < 31 && (int64_t{1} << n) < x) ++n;
  return n;
}
