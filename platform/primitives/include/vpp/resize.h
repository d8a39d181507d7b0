// Resampling: cubic interpolation of single-channel float images and packed
// 3-channel 8-bit ones (each channel on its own, with the same taps),
// Lanczos-3 interpolation, and super-sampling (area averaging) for reduction.
//
// ---- cubic ----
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

#include <algorithm>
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

// ---- Lanczos-3 and super-sampling (8u, 16u) -----------------------------------------
//
// Both map pixel centres onto pixel centres like the cubic resize, and both
// are separable: for every output row the source rows are first combined
// along y into a single-precision row of the source width (taps in ascending
// order, starting from 0), then that row is combined along x the same way;
// the sum is stored nearest, ties to even, saturated. Weights are computed in
// double precision, normalised to sum 1 along each axis, and rounded to
// single precision. The per-pixel references below make the same sums in the
// same order and agree bit for bit.
//
// Lanczos-3: six taps floor(s) - 2 .. floor(s) + 3 around the source position
// s = (i + 0.5) / factor - 0.5, weighted by sinc(d) sinc(d / 3) at distance d;
// taps outside the source take the nearest source sample. An interpolation:
// the kernel is not widened for reduction.
//
// Super-sampling: output pixel i covers the source interval
// [i / factor, (i + 1) / factor) along each axis, clipped to the source; each
// source pixel weighs its overlap with that interval. Factors must lie in
// (0, 1]. An interval wholly beyond the source takes the last source sample.
//
// Working memory comes from the caller: `buffer` of at least
// resizeBufferSize(srcSize, dstSize) bytes (either kind), so that a primitive
// never allocates and a caller can fail before it writes anything.
//
// Status: kNullPtrErr (src, dst or buffer), kSizeErr (a region below 1 x 1),
// kResizeFactorErr (a factor that is not a positive finite number, or above
// 1 for super-sampling). dst must not overlap src or the buffer.

// C samples a pixel (1, or 4: every sample of a 4-sample pixel resized on
// its own with the same taps); sizes count pixels.
//
// Bytes of working memory of either resize of srcSize into dstSize with
// `channels` samples a pixel; 0 for a region below 1 x 1.
int64_t resizeBufferSize(Roi srcSize, Roi dstSize, int channels = 1);

template <class T, int C = 1>
int resizeLanczos3(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                   double yFactor, void* buffer);
template <class T, int C = 1>
int resizeSuperSample(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                      double yFactor, void* buffer);

#define VPP_RESIZE_EXTERN(T, C)                                                                            \
  extern template int resizeLanczos3<T, C>(const T*, int, Roi, T*, int, Roi, double, double, void*); \
  extern template int resizeSuperSample<T, C>(const T*, int, Roi, T*, int, Roi, double, double, void*);
VPP_RESIZE_EXTERN(uint8_t, 1)
VPP_RESIZE_EXTERN(uint16_t, 1)
VPP_RESIZE_EXTERN(uint8_t, 4)
#undef VPP_RESIZE_EXTERN

inline constexpr auto resizeLanczos3_8u_C1 = &resizeLanczos3<uint8_t>;
inline constexpr auto resizeLanczos3_16u_C1 = &resizeLanczos3<uint16_t>;
inline constexpr auto resizeLanczos3_8u_C4 = &resizeLanczos3<uint8_t, 4>;
inline constexpr auto resizeSuperSample_8u_C1 = &resizeSuperSample<uint8_t>;
inline constexpr auto resizeSuperSample_16u_C1 = &resizeSuperSample<uint16_t>;
inline constexpr auto resizeSuperSample_8u_C4 = &resizeSuperSample<uint8_t, 4>;

inline constexpr int kLanczosTaps = 6;

// The Lanczos-3 kernel at distance t.
inline double lanczos3Weight(double t) {
  constexpr double kPi = 3.14159265358979323846;
  t = t < 0 ? -t : t;
  if (t < 1e-12) return 1.0;
  if (t >= 3.0) return 0.0;
  const double a = kPi * t, b = a / 3.0;
  return (std::sin(a) / a) * (std::sin(b) / b);
}

// The six taps of one output coordinate: first source index (before
// clamping) and the normalised single-precision weights.
struct LanczosTaps {
  int64_t first;
  float w[kLanczosTaps];

  int size() const { return kLanczosTaps; }
  int index(int k, int srcLen) const { return static_cast<int>(clampIndex(first + k, srcLen)); }
  float weight(int k) const { return w[k]; }
};

inline LanczosTaps lanczosTaps(int outIndex, double factor, int srcLen) {
  double s = (static_cast<double>(outIndex) + 0.5) / factor - 0.5;
  s = s < -3.0 ? -3.0 : (s > srcLen + 2.0 ? srcLen + 2.0 : s);
  const double f = std::floor(s);
  LanczosTaps taps{static_cast<int64_t>(f) - 2, {}};
  double w[kLanczosTaps], sum = 0.0;
  for (int k = 0; k < kLanczosTaps; ++k) sum += (w[k] = lanczos3Weight(s - (f - 2.0 + k)));
  for (int k = 0; k < kLanczosTaps; ++k) taps.w[k] = static_cast<float>(w[k] / sum);
  return taps;
}

// The source span of one super-sampled output coordinate: indices first ..
// first + count - 1, and the weight of index first + k.
struct SuperSampleSpan {
  int first = 0;
  int count = 0;
  double lo = 0.0, hi = 0.0;  // the covered interval, clipped to the source

  int size() const { return count; }
  int index(int k, int) const { return first + k; }

  float weight(int k) const {
    if (hi <= lo) return 1.0f;  // beyond the source: the last sample alone
    const double a = std::max(lo, static_cast<double>(first + k)), b = std::min(hi, static_cast<double>(first + k + 1));
    return static_cast<float>((b - a) / (hi - lo));
  }
};

inline SuperSampleSpan superSampleSpan(int outIndex, double factor, int srcLen) {
  SuperSampleSpan sp;
  sp.lo = std::min(static_cast<double>(outIndex) / factor, static_cast<double>(srcLen));
  sp.hi = std::min((static_cast<double>(outIndex) + 1.0) / factor, static_cast<double>(srcLen));
  if (sp.hi <= sp.lo) {
    sp.first = srcLen - 1;
    sp.count = 1;
    return sp;
  }
  sp.first = static_cast<int>(std::floor(sp.lo));
  sp.count = static_cast<int>(std::ceil(sp.hi)) - sp.first;
  return sp;
}

// ---- per-pixel references --------------------------------------------------

template <class T>
inline int resizeFactorsOk(Roi srcSize, const T* src, T* dst, Roi dstSize, double xFactor, double yFactor,
                           bool reduceOnly) {
  if (int st = check(srcSize, src, dst); st != kOk) return st;
  if (dstSize.width < 1 || dstSize.height < 1) return kSizeErr;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return kResizeFactorErr;
  if (reduceOnly && (xFactor > 1.0 || yFactor > 1.0)) return kResizeFactorErr;
  return kOk;
}

// Output sample c of pixel (x, y) from the taps of x and of y: each x tap's
// column of y taps summed first, then the x taps, in single precision from 0.
template <class T, int C, class Taps>
inline int resizeTapsRef(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                         double yFactor, bool reduceOnly, Taps (*tapsOf)(int, double, int)) {
  if (int st = resizeFactorsOk(srcSize, src, dst, dstSize, xFactor, yFactor, reduceOnly); st != kOk) return st;
  for (int y = 0; y < dstSize.height; ++y) {
    const Taps ty = tapsOf(y, yFactor, srcSize.height);
    for (int x = 0; x < dstSize.width; ++x) {
      const Taps tx = tapsOf(x, xFactor, srcSize.width);
      for (int c = 0; c < C; ++c) {
        float acc = 0.0f;
        for (int k = 0; k < tx.size(); ++k) {
          const int sx = C * tx.index(k, srcSize.width) + c;
          float col = 0.0f;
          for (int j = 0; j < ty.size(); ++j)
            col += ty.weight(j) * static_cast<float>(row(src, srcStep, ty.index(j, srcSize.height))[sx]);
          acc += tx.weight(k) * col;
        }
        row(dst, dstStep, y)[C * x + c] = saturate<T>(acc);
      }
    }
  }
  return kOk;
}

template <class T, int C = 1>
inline int resizeLanczos3Ref(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize,
                             double xFactor, double yFactor) {
  return resizeTapsRef<T, C>(src, srcStep, srcSize, dst, dstStep, dstSize, xFactor, yFactor, false, &lanczosTaps);
}

template <class T, int C = 1>
inline int resizeSuperSampleRef(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize,
                                double xFactor, double yFactor) {
  return resizeTapsRef<T, C>(src, srcStep, srcSize, dst, dstStep, dstSize, xFactor, yFactor, true,
                             &superSampleSpan);
}

}  // namespace vpp
