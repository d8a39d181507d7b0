// Resampling with cubic interpolation: single-channel float images and packed
// 3-channel 8-bit ones (each channel on its own, with the same taps).
//
// dst(x, y) for every pixel of the dst region is the 4 x 4 cubic convolution
// (Keys, a = -0.5) of src around the source position
//   sx = (x + 0.5) / xFactor - 0.5,   sy = (y + 0.5) / yFactor - 0.5
// (pixel centres map onto pixel centres). The taps are floor(s) - 1 ..
// floor(s) + 2 along each axis; a tap outside the source takes the nearest
// source sample (edge replication), so the whole source region may be read
// and nothing outside it is.
//
// Arithmetic: the weights are computed in double precision and rounded to
// single precision; each of the four source rows is summed along x in single
// precision (taps left to right, starting from 0), the four row sums are then
// summed along y the same way, and the result is stored with the primitives'
// rounding rule (float: as it is; integers: nearest, ties to even, saturated).
//
// Status: kNullPtrErr, kSizeErr (a region below 1 x 1), kResizeFactorErr (a
// factor that is not a positive finite number). dst must not overlap src.
#pragma once

#include <cmath>
#include <cstdint>

#include "vpp/core.h"

namespace vpp {

inline constexpr int kResizeFactorErr = -13;

// C samples a pixel; sizes count pixels.
template <class T, int C = 1>
int resizeCubic(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                double yFactor);

extern template int resizeCubic<float, 1>(const float*, int, Roi, float*, int, Roi, double, double);
extern template int resizeCubic<uint8_t, 3>(const uint8_t*, int, Roi, uint8_t*, int, Roi, double, double);

inline constexpr auto resizeCubic_32f_C1 = &resizeCubic<float, 1>;
inline constexpr auto resizeCubic_8u_C3 = &resizeCubic<uint8_t, 3>;

// The cubic convolution kernel with a = -0.5 at distance t.
inline double cubicWeight(double t) {
  constexpr double a = -0.5;
  t = t < 0 ? -t : t;
  if (t <= 1.0) return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
  if (t < 2.0) return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
  return 0.0;
}

// The four taps of one output coordinate: first source index (before
// clamping) and the single-precision weights of indices first .. first + 3.
struct CubicTaps {
  int64_t first;
  float w[4];
};

// Positions more than two samples beyond the source edge (tiny factors) are
// moved to two samples beyond it: every tap is then the edge sample either way.
inline CubicTaps cubicTaps(int outIndex, double factor, int srcLen) {
  double s = (static_cast<double>(outIndex) + 0.5) / factor - 0.5;
  s = s < -2.0 ? -2.0 : (s > srcLen + 1.0 ? srcLen + 1.0 : s);
  const double f = std::floor(s);
  const double t = s - f;
  CubicTaps taps{static_cast<int64_t>(f) - 1, {}};
  for (int k = 0; k < 4; ++k) taps.w[k] = static_cast<float>(cubicWeight(t + 1.0 - k));
  return taps;
}

inline int64_t clampIndex(int64_t i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

}  // namespace vpp
