// Fixed Gaussian filters:
//   3x3: 1 2 1 / 2 4 2 / 1 2 1, divisor 16, rounded to nearest with ties to
//        even (8-bit and 16-bit samples);
//   5x5: 2 7 12 7 2 / 7 31 52 31 7 / 12 52 127 52 12 / 7 31 52 31 7 /
//        2 7 12 7 2, divisor 571, rounded to nearest (an odd divisor has no
//        ties; 8-bit samples).
// Both saturate to the sample range. The source pointer is the region's
// top-left pixel; the kernel reaches 1 (2) samples around the region, which
// must be readable. Only the region of dst is written; dst must not overlap
// src.
//
// Status: kNullPtrErr, kSizeErr (region below 1 x 1).
#pragma once

#include <cstdint>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace vpp {

inline constexpr int kGauss3x3[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
inline constexpr int kGauss3x3Shift = 4;  // divisor 16
inline constexpr int kGauss5x5[5][5] = {
    {2, 7, 12, 7, 2}, {7, 31, 52, 31, 7}, {12, 52, 127, 52, 12}, {7, 31, 52, 31, 7}, {2, 7, 12, 7, 2}};
inline constexpr int kGauss5x5Divisor = 571;

template <class T>
int filterGauss3x3(const T* src, int srcStep, T* dst, int dstStep, Roi roi);

// The 8-bit 3x3 rows for AVX2 (filter_fixed_avx2.cpp), regions at least 32
// samples wide; filterGauss3x3 runs them where cpu::avx2() says so.
namespace avx2 {
VP_AVX2 void gauss3x3Bytes(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi);
}  // namespace avx2
template <class T>
int filterGauss5x5(const T* src, int srcStep, T* dst, int dstStep, Roi roi);

extern template int filterGauss3x3<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi);
extern template int filterGauss3x3<int16_t>(const int16_t*, int, int16_t*, int, Roi);
extern template int filterGauss5x5<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi);

inline constexpr auto filterGauss3x3_8u_C1 = &filterGauss3x3<uint8_t>;
inline constexpr auto filterGauss3x3_16s_C1 = &filterGauss3x3<int16_t>;
inline constexpr auto filterGauss5x5_8u_C1 = &filterGauss5x5<uint8_t>;

// ---- the scalar definition ---------------------------------------------------

// sum / d rounded to nearest for an odd d > 0 (no ties), any sign of sum.
inline int64_t roundDivOdd(int64_t sum, int64_t d) {
  const int64_t num = 2 * sum + d, den = 2 * d;
  const int64_t q = num / den;
  return (num % den != 0 && num < 0) ? q - 1 : q;  // floor
}

template <int N, class T, class Fin>
inline int filterFixedRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int (&k)[N][N], Fin fin) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x) {
      int64_t sum = 0;
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) sum += int64_t(k[j][i]) * row(src, srcStep, y + j - N / 2)[x + i - N / 2];
      row(dst, dstStep, y)[x] = fin(sum);
    }
  return kOk;
}

template <class T>
inline int filterGauss3x3Ref(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return filterFixedRef(src, srcStep, dst, dstStep, roi, kGauss3x3,
                        [](int64_t s) { return scaleRound<T>(s, kGauss3x3Shift); });
}

template <class T>
inline int filterGauss5x5Ref(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return filterFixedRef(src, srcStep, dst, dstStep, roi, kGauss5x5,
                        [](int64_t s) { return saturate<T>(roundDivOdd(s, kGauss5x5Divisor)); });
}

}  // namespace vpp
