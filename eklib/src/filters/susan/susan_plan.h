// Building blocks shared by the SUSAN smoothing kernels, the detectors and the
// classic smoothing: brightness tables, spatial masks turned into lists of
// weighted taps, region checks and scratch that reports a failed allocation.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace susan {

// A 513-entry brightness table in a 516-byte block; at(d) for d = -256..256.
struct Table {
  uint8_t block[516];
  const uint8_t* zero() const { return block + 258; }
};

// Entry d: 100 exp(-(d/t)^2) (form 6: sixth power), the quotient and the
// exponential in single precision, scaled in double, rounded to single,
// truncated; low byte. t must be >= 1.
inline void fillTable(uint8_t* zero, int t, int form) {
  for (int d = -256; d <= 256; ++d) {
    const float x = static_cast<float>(d) / static_cast<float>(t);
    float q = x * x;
    if (form == 6) q = q * q * q;
    const float v = std::exp(-q);
    const float scaled = static_cast<float>(static_cast<double>(v) * 100.0);
    zero[d] = static_cast<uint8_t>(static_cast<int>(scaled));
  }
}

inline void buildTable(Table& t, int threshold, int form) { fillTable(t.block + 258, threshold, form); }

// Spatial weight of offset (di, dj) for sigma s: trunc(100 exp(-(di^2+dj^2)/s^2)),
// the exponent in single precision, the scaling in double; low byte.
inline uint8_t maskWeight(int di, int dj, float s) {
  const float e = static_cast<float>(di * di + dj * dj) / -(s * s);
  const float w = std::exp(e);
  return static_cast<uint8_t>(static_cast<int>(static_cast<double>(w) * 100.0));
}

inline constexpr int kMaxRadius = 6;
inline constexpr int kMaxTaps = (2 * kMaxRadius + 1) * (2 * kMaxRadius + 1);

// The non-zero positions of a mask as byte offsets into the source (a zero
// weight adds nothing, so dropping it changes no sum).
struct Taps {
  int count = 0;
  ptrdiff_t offset[kMaxTaps];
  int weight[kMaxTaps];
};

inline void buildTaps(Taps& taps, int radius, float sigma, ptrdiff_t rowStride, ptrdiff_t pixelStride) {
  taps.count = 0;
  for (int i = -radius; i <= radius; ++i)
    for (int j = -radius; j <= radius; ++j) {
      const int w = maskWeight(i, j, sigma);
      if (w == 0) continue;
      taps.offset[taps.count] = i * rowStride + j * pixelStride;
      taps.weight[taps.count] = w;
      ++taps.count;
    }
}

struct Region {
  int x, y, w, h;
  bool empty() const { return w == 0 || h == 0; }
};

// The region's sides are not negative and it keeps `margin` pixels from every
// edge of a width x height image.
[[nodiscard]] inline bool regionFits(const Region& r, int width, int height, int margin) {
  if (r.w < 0 || r.h < 0 || r.x < margin || r.y < margin) return false;
  return static_cast<int64_t>(width) - r.x - r.w >= margin && static_cast<int64_t>(height) - r.y - r.h >= margin;
}

// Positive, and large enough that its square does not vanish (0/0 in a mask).
[[nodiscard]] inline bool validSigma(float s) { return s > 0.0f && s * s > 0.0f; }

// Scratch of n elements, NULL when the allocation fails.
template <class T>
std::unique_ptr<T[]> scratch(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

}  // namespace susan
