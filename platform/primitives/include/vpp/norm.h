// L1 norms: the sum of |src| over a region, and of |a - b| over two regions,
// as a double.
//
// The sums are exact: each row is summed in 32-bit integers over chunks small
// enough never to wrap, the chunks in 64 bits, and the total converted to
// double once (exact below 2^53, far beyond any image). Rejected calls leave
// *value untouched.
#pragma once

#include <algorithm>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace vpp {

namespace detail {

// |v| of every sample is at most 65535 (a 16-bit difference), so 65536 of
// them fit an unsigned 32-bit sum.
constexpr int kNormChunk = 65536;

// Written with an int difference so that the compiler uses a sum of
// absolute differences instruction for 8-bit rows.
template <class T>
inline uint32_t absDiffSum(const T* a, const T* b, int n) {
  uint32_t s = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t v = int32_t(a[i]) - int32_t(b[i]);
    s += uint32_t(v < 0 ? -v : v);
  }
  return s;
}

template <class T>
inline uint32_t absSum(const T* a, int n) {
  uint32_t s = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t v = int32_t(a[i]);
    s += uint32_t(v < 0 ? -v : v);
  }
  return s;
}

}  // namespace detail

// The per-sample definition: the sum of |a - b| accumulated in double.
template <class T>
inline int normDiffL1Ref(const T* a, int aStep, const T* b, int bStep, Roi roi, double* value) {
  if (value == nullptr) return kNullPtrErr;
  double s = 0.0;
  const int st = forRows(roi, [&](int y) {
    const T* pa = row(a, aStep, y);
    const T* pb = row(b, bStep, y);
    for (int x = 0; x < roi.width; ++x) s += std::fabs(double(pa[x]) - double(pb[x]));
  }, a, b);
  if (st == kOk) *value = s;
  return st;
}

namespace detail {

template <class T>
VP_ROWS_INLINE uint64_t absDiffSumRows(const T* a, int aStep, const T* b, int bStep, Roi roi) {
  uint64_t s = 0;
  for (int y = 0; y < roi.height; ++y) {
    const T* pa = row(a, aStep, y);
    const T* pb = row(b, bStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += kNormChunk)
      s += absDiffSum(pa + x0, pb + x0, std::min(kNormChunk, roi.width - x0));
  }
  return s;
}

}  // namespace detail

// The same rows compiled for AVX2 (norm_avx2.cpp), for 8-bit and 16-bit
// samples; run where cpu::avx2() says so.
namespace avx2 {
template <class T>
VP_AVX2 uint64_t absDiffSumRows(const T* a, int aStep, const T* b, int bStep, Roi roi);
}  // namespace avx2

// *value = sum over the region of |a - b|.
template <class T>
inline int normDiffL1(const T* a, int aStep, const T* b, int bStep, Roi roi, double* value) {
  if (value == nullptr) return kNullPtrErr;
  if (int st = check(roi, a, b); st != kOk) return st;
  uint64_t s = 0;
  if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>)
    s = cpu::avx2() ? avx2::absDiffSumRows<T>(a, aStep, b, bStep, roi)
                    : detail::absDiffSumRows<T>(a, aStep, b, bStep, roi);
  else
    s = detail::absDiffSumRows<T>(a, aStep, b, bStep, roi);
  *value = double(s);
  return kOk;
}

// *value = sum over the region of |src|.
template <class T>
inline int normL1(const T* src, int srcStep, Roi roi, double* value) {
  if (value == nullptr) return kNullPtrErr;
  uint64_t s = 0;
  const int st = forRows(roi, [&](int y) {
    const T* p = row(src, srcStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += detail::kNormChunk)
      s += detail::absSum(p + x0, std::min(detail::kNormChunk, roi.width - x0));
  }, src);
  if (st == kOk) *value = double(s);
  return st;
}

inline constexpr auto normDiffL1_8u_C1 = &normDiffL1<uint8_t>;
inline constexpr auto normDiffL1_16s_C1 = &normDiffL1<int16_t>;
inline constexpr auto normL1_8u_C1 = &normL1<uint8_t>;
inline constexpr auto normL1_16s_C1 = &normL1<int16_t>;

}  // namespace vpp
