// Box averages: the mean of the 3x3 or 5x5 neighbourhood of every sample.
//
// Rounding: the exact neighbourhood sum divided by 9 or 25, rounded to the
// nearest integer with ties to the even result, like every other integer mean
// of the library (with an odd divisor no mean falls exactly half-way, so the
// tie rule never has to act). The result is a mean of samples, so it always
// lies within the sample range.
//
// `src` points at the region's first sample; the K/2 rows and columns around
// the region are read, and the caller keeps them inside the image. Only the
// region of dst is written. src and dst must not overlap.
#pragma once

#include <algorithm>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace vpp {

namespace detail {

// Column sums of K rows: 8-bit sums fit 16 bits (25 * 255), 16-bit ones 32.
template <class T> struct BoxSum;
template <> struct BoxSum<uint8_t> { using Type = uint16_t; };
template <> struct BoxSum<int16_t> { using Type = int32_t; };

// sum / N, nearest with ties to even, for any integer sum.
inline int64_t divRoundEven(int64_t sum, int64_t n) {
  int64_t q = sum / n, r = sum % n;
  if (r < 0) {
    --q;
    r += n;
  }
  if (2 * r > n || (2 * r == n && (q & 1))) ++q;
  return q;
}

// The same for the sums the fast rows see. For an odd N no sum is a tie, so
// floor((sum + N/2) / N) is the nearest; negative sums are lifted by a
// multiple of N to keep the division unsigned (the compiler turns it into a
// multiplication, which vectorises).
template <class T, int N, class S>
inline T boxMean(S sum) {
  static_assert(N % 2 == 1, "the rounding below assumes an odd divisor");
  if constexpr (std::is_unsigned_v<T>) {
    return T(S(sum + S(N / 2)) / S(N));
  } else {
    constexpr int32_t lift = N * 32768;
    return T(int32_t(uint32_t(sum + N / 2 + lift) / uint32_t(N)) - 32768);
  }
}

}  // namespace detail

// The per-pixel definition the fast rows must agree with: dst(x, y) = mean of
// src over the K x K window centred on (x, y).
template <class T, int K>
inline int boxAverageRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  constexpr int r = K / 2;
  return forRows(roi, [&](int y) {
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      int64_t sum = 0;
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) sum += row(src, srcStep, y + j)[x + i];
      d[x] = static_cast<T>(detail::divRoundEven(sum, K * K));
    }
  }, src, dst);
}

// Fast form, in strips of columns: the K-row sums of each column of the strip
// slide down the rows (the row entering added, the row leaving subtracted;
// exact, since every sum is a sum of samples), and K adjacent column sums make
// each output. All loops are plain contiguous loops the compiler vectorises;
// the column sums live in a small buffer on the stack.
namespace detail {

template <class T, int K>
VP_ROWS_INLINE void boxRows(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  static_assert(K == 3 || K == 5, "3x3 and 5x5 boxes");
  using S = typename detail::BoxSum<T>::Type;
  constexpr int r = K / 2;
  constexpr int kChunk = 1024;
  S col[kChunk + K - 1];
  for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
    const int m = std::min(kChunk, roi.width - x0), n = m + K - 1;
    auto at = [&](int y) { return row(src, srcStep, y) + x0 - r; };
    for (int i = 0; i < n; ++i) col[i] = S(0);
    for (int j = -r; j <= r; ++j) {
      const T* s = at(j);
      for (int i = 0; i < n; ++i) col[i] = S(col[i] + S(s[i]));
    }
    for (int y = 0; y < roi.height; ++y) {
      if (y > 0) {
        const T* in = at(y + r);
        const T* out = at(y - 1 - r);
        for (int i = 0; i < n; ++i) col[i] = S(col[i] + S(in[i]) - S(out[i]));
      }
      T* d = row(dst, dstStep, y) + x0;
      for (int i = 0; i < m; ++i) {
        S sum = col[i];
        for (int k = 1; k < K; ++k) sum = S(sum + col[i + k]);
        d[i] = detail::boxMean<T, K * K>(sum);
      }
    }
  }
}

}  // namespace detail


// The same rows compiled for AVX2 (box_avx2.cpp), run where cpu::avx2() says so.
namespace avx2 {
template <class T, int K>
VP_AVX2 void boxRows(const T* src, int srcStep, T* dst, int dstStep, Roi roi);
}  // namespace avx2

template <class T, int K>
inline int boxAverage(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  static_assert(K == 3 || K == 5, "3x3 and 5x5 boxes");
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (cpu::avx2())
    avx2::boxRows<T, K>(src, srcStep, dst, dstStep, roi);
  else
    detail::boxRows<T, K>(src, srcStep, dst, dstStep, roi);
  return kOk;
}

inline constexpr auto box3x3_8u_C1 = &boxAverage<uint8_t, 3>;
inline constexpr auto box5x5_8u_C1 = &boxAverage<uint8_t, 5>;
inline constexpr auto box3x3_16s_C1 = &boxAverage<int16_t, 3>;
inline constexpr auto box5x5_16s_C1 = &boxAverage<int16_t, 5>;

}  // namespace vpp
