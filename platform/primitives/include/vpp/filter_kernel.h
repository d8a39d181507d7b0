// General 2-D filter with an integer kernel and an integer divisor.
//
// A true convolution: with a kernel of kw x kh coefficients k (row by row) and
// the anchor (ax, ay),
//
//   dst(x, y) = round( sum_{j < kh, i < kw} k[j*kw + i] * src(x + ax - i, y + ay - j) / divisor )
//
// so the window reaches kw-1-ax columns to the left of a pixel and ax to its
// right (rows alike). `src` points at the source pixel that lies under dst's
// first pixel; the caller makes the whole reach readable. Only the region is
// written.
//
// Division and rounding:
//   8-bit  divisor 2^s : the sum / 2^s, nearest, ties to even, saturated (a sum
//                        of 0 or less gives 0);
//          otherwise    : float(sum) times the single-precision reciprocal of
//                        the divisor, nearest with ties to even, saturated.
//   16-bit divisor 2^s : the sum shifted right arithmetically by s, ties to
//                        even on both signs, saturated;
//          otherwise    : the sum divided by the divisor in double precision,
//                        nearest with ties to even, saturated.
// Sums are exact whatever the kernel (see filterKernel for the accumulators).
//
// A divisor below 1, like a kernel or region side below 1, is rejected with
// kSizeErr and nothing is written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace vpp {

namespace detail {

inline int log2IfPow2(int d) {
  if (d < 1 || (d & (d - 1)) != 0) return -1;
  int s = 0;
  while ((1 << s) != d) ++s;
  return s;
}

// Ties-to-even division by 2^s of an exact sum, then saturation.
template <class T, class A>
inline T shiftRound(A v, int s) {
  if (s == 0) return saturate<T>(static_cast<int64_t>(v));
  const A half = A(1) << (s - 1);
  const A mask = (A(1) << s) - 1;
  A q = v >> s;
  const A rem = v & mask;
  q += static_cast<A>((rem > half) | ((rem == half) & (q & 1)));
  constexpr A lo = static_cast<A>(std::numeric_limits<T>::min());
  constexpr A hi = static_cast<A>(std::numeric_limits<T>::max());
  return static_cast<T>(q < lo ? lo : (q > hi ? hi : q));
}

// Division by a divisor that is not a power of two, as stated above.
template <class T, class A>
inline T quotientRound(A v, [[maybe_unused]] int divisor, [[maybe_unused]] float recip) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return saturate<T>(static_cast<float>(v) * recip);
  } else {
    return saturate<T>(static_cast<double>(v) / static_cast<double>(divisor));
  }
}

// One output pixel, straight from the definition.
template <class T, class A>
inline A kernelSum(const T* src, int srcStep, int x, int y, const int32_t* k, int kw, int kh, int ax, int ay) {
  A sum = 0;
  for (int j = 0; j < kh; ++j) {
    const T* s = row(src, srcStep, y + ay - j);
    for (int i = 0; i < kw; ++i) sum += static_cast<A>(k[j * kw + i]) * static_cast<A>(s[x + ax - i]);
  }
  return sum;
}

template <class T>
inline int checkKernel(const T* src, const T* dst, Roi roi, const int32_t* k, int kw, int kh, int divisor) {
  if (int st = check(roi, src, dst, k); st != kOk) return st;
  if (kw < 1 || kh < 1 || divisor < 1) return kSizeErr;
  return kOk;
}

// The largest magnitude a sum (or partial sum) can reach, capped at 2^62.
template <class T>
inline int64_t sumBound(const int32_t* k, int n) {
  constexpr int64_t amax = std::max<int64_t>(-int64_t(std::numeric_limits<T>::min()), std::numeric_limits<T>::max());
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    total += std::llabs(static_cast<int64_t>(k[i])) * amax;
    if (total > (int64_t(1) << 62)) return int64_t(1) << 62;
  }
  return total;
}

// The fast form: per row and per chunk of columns, one accumulator row; every
// non-zero tap adds a shifted source row to it, which the compiler vectorises.
template <class T, class A>
VP_ROWS_INLINE void filterRows(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* k, int kw,
                               int kh, int ax, int ay, int divisor) {
  constexpr int kChunk = 256;
  const int s = log2IfPow2(divisor);
  const float recip = 1.0f / static_cast<float>(divisor);
  A acc[kChunk];
  for (int y = 0; y < roi.height; ++y) {
    T* d = row(dst, dstStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int n = std::min(kChunk, roi.width - x0);
      std::fill(acc, acc + n, A(0));
      for (int j = 0; j < kh; ++j) {
        const T* sr = row(src, srcStep, y + ay - j) + x0 + ax;
        for (int i = 0; i < kw; ++i) {
          const A c = static_cast<A>(k[j * kw + i]);
          if (c == 0) continue;
          const T* __restrict sp = sr - i;
          for (int x = 0; x < n; ++x) acc[x] += c * static_cast<A>(sp[x]);
        }
      }
      // Float sums are whole numbers below 2^24: exact in 32-bit integers.
      using I = std::conditional_t<std::is_floating_point_v<A>, int32_t, A>;
      T* __restrict dp = d + x0;
      if (s >= 0) {
        for (int x = 0; x < n; ++x) dp[x] = shiftRound<T, I>(static_cast<I>(acc[x]), s);
      } else {
        for (int x = 0; x < n; ++x) dp[x] = quotientRound<T, I>(static_cast<I>(acc[x]), divisor, recip);
      }
    }
  }
}

}  // namespace detail

// The single-precision rows compiled for AVX2 (filter_kernel_avx2.cpp): eight
// float lanes instead of four, each sum taken in the same tap order without
// contraction, so the same samples bit for bit; run where cpu::avx2() says
// so.
namespace avx2 {
template <class T>
VP_AVX2 void filterRowsFloat(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* k, int kw,
                             int kh, int ax, int ay, int divisor);
}  // namespace avx2

// The scalar definition every path must agree with.
template <class T>
inline int filterKernelRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int kw,
                           int kh, int ax, int ay, int divisor) {
  if (int st = detail::checkKernel(src, dst, roi, kernel, kw, kh, divisor); st != kOk) return st;
  const int s = detail::log2IfPow2(divisor);
  const float recip = 1.0f / static_cast<float>(divisor);
  for (int y = 0; y < roi.height; ++y) {
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      const int64_t sum = detail::kernelSum<T, int64_t>(src, srcStep, x, y, kernel, kw, kh, ax, ay);
      d[x] = s >= 0 ? scaleRound<T>(sum, s) : detail::quotientRound<T, int64_t>(sum, divisor, recip);
    }
  }
  return kOk;
}

// dst = src filtered by the kernel over the region (see the header comment).
// src and dst must not overlap.
template <class T>
inline int filterKernel(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int kw,
                        int kh, int ax, int ay, int divisor) {
  if (int st = detail::checkKernel(src, dst, roi, kernel, kw, kh, divisor); st != kOk) return st;
  // Sums are exact in the narrowest accumulator that holds them: single
  // precision below 2^24 (four lanes a vector without SSE4's 32-bit multiply),
  // then 32-bit, then 64-bit integers.
  const int64_t bound = detail::sumBound<T>(kernel, kw * kh);
  if (bound < (int64_t(1) << 24) && cpu::avx2())
    avx2::filterRowsFloat<T>(src, srcStep, dst, dstStep, roi, kernel, kw, kh, ax, ay, divisor);
  else if (bound < (int64_t(1) << 24))
    detail::filterRows<T, float>(src, srcStep, dst, dstStep, roi, kernel, kw, kh, ax, ay, divisor);
  else if (bound <= std::numeric_limits<int32_t>::max())
    detail::filterRows<T, int32_t>(src, srcStep, dst, dstStep, roi, kernel, kw, kh, ax, ay, divisor);
  else
    detail::filterRows<T, int64_t>(src, srcStep, dst, dstStep, roi, kernel, kw, kh, ax, ay, divisor);
  return kOk;
}

inline constexpr auto filterKernel_8u_C1 = &filterKernel<uint8_t>;
inline constexpr auto filterKernel_16s_C1 = &filterKernel<int16_t>;

}  // namespace vpp
