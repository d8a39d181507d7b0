// Sample arithmetic: integer sums, differences and constant operations with a
// scale factor, absolute values and differences, and float accumulation.
//
// Integer results with a scale factor sf are the exact value divided by 2^sf,
// rounded to nearest with ties to the even result, then saturated to the
// sample type (0..255, -32768..32767): add with sf 1 is the halving mean used
// everywhere (mean(1, 2) = 2, mean(2, 3) = 2), mulC with sf 6 applies a weight
// in which 64 stands for 1.0. sf may be 0 (plain saturation) or negative
// (a multiplication by 2^-sf). Every operation works in place (dst == a or
// dst == src).
//
// Each operation has a per-sample reference (`...Ref`) that states its
// arithmetic; the row loops below must agree with it bit for bit. They compute
// the exact value in a working type just wide enough for it, so that the
// compiler vectorises them with narrow lanes, and fall back to the reference
// only for scale factors the working type cannot shift.
#pragma once

#include <cstdlib>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace vpp {

// ---- per-sample references -------------------------------------------------

template <class T>
inline T addRef(T a, T b, int sf) { return scaleRound<T>(int64_t(a) + int64_t(b), sf); }
template <class T>
inline T subRef(T a, T b, int sf) { return scaleRound<T>(int64_t(a) - int64_t(b), sf); }
template <class T>
inline T mulCRef(T a, T c, int sf) { return scaleRound<T>(int64_t(a) * int64_t(c), sf); }
// |a - b|, saturated: exact for 8-bit samples, at most 32767 for 16-bit ones
// (the same as the saturated difference made absolute with saturation).
template <class T>
inline T absDiffRef(T a, T b) { return saturate<T>(std::abs(int64_t(a) - int64_t(b))); }
template <class T>
inline T absRef(T a) { return saturate<T>(std::abs(int64_t(a))); }

namespace detail {

// Working type of the exact value of a sum or product of two samples of T:
// 8-bit sums and products fit 16 bits (255 * 255 = 65025), 16-bit ones 32 bits.
template <class T> struct Wide;
template <> struct Wide<uint8_t> { using Sum = uint16_t; using Diff = int16_t; using Prod = uint16_t; };
template <> struct Wide<int16_t> { using Sum = int32_t; using Diff = int32_t; using Prod = int32_t; };

// The largest scale factor the working type W can apply by a plain shift.
template <class W>
constexpr int kMaxShift = int(sizeof(W)) * 8 - 2;

// v / 2^sf, nearest, ties to even, 1 <= sf <= kMaxShift<W>; branch-free so
// that the row loops vectorise. Rounds up exactly when the remainder exceeds
// the half, or equals it and the floor is odd.
template <class W>
inline W roundShift(W v, int sf) {
  const W q = W(v >> sf);
  const W rem = W(v & W((W(1) << sf) - 1));
  const W half = W(W(1) << (sf - 1));
  return W(q + W(W(rem + W(q & 1)) > half));
}

template <class T, class W>
inline T clampTo(W v) {
  constexpr W lo = std::is_signed_v<W> ? W(std::numeric_limits<T>::min()) : W(0);
  constexpr W hi = W(std::numeric_limits<T>::max());
  if constexpr (std::is_signed_v<W>) v = v < lo ? lo : v;
  return T(v > hi ? hi : v);
}

// d[i] = exact(i) / 2^sf rounded and saturated, one loop per scale-factor
// class so that no branch remains inside the loop.
template <class T, class W, class Exact>
inline void scaledRow(T* d, int n, int sf, Exact exact) {
  if (sf == 0) {
    for (int i = 0; i < n; ++i) d[i] = clampTo<T, W>(exact(i));
  } else if (sf == 1) {
    for (int i = 0; i < n; ++i) d[i] = clampTo<T, W>(roundShift<W>(exact(i), 1));
  } else if (sf > 1 && sf <= kMaxShift<W>) {
    for (int i = 0; i < n; ++i) d[i] = clampTo<T, W>(roundShift<W>(exact(i), sf));
  } else {
    for (int i = 0; i < n; ++i) d[i] = scaleRound<T>(int64_t(exact(i)), sf);
  }
}

}  // namespace detail

// ---- samples -----------------------------------------------------------------
//
// The two per-sample steps that fused row loops elsewhere repeat exactly.

// (a + b) / 2 rounded to nearest with ties to even, without widening, in the
// samples' own lanes: the floor (a & b) + ((a ^ b) >> 1), plus 1 where the sum
// is odd (a ^ b odd) and the floor odd. The mean of two samples always fits.
template <class T>
inline T halveSample(T a, T b) {
  const T x = T(a ^ b);
  const T fl = T((a & b) + (x >> 1));
  return T(fl + (x & fl & 1));
}

// a * c / 2^sf rounded to nearest with ties to even and saturated, for
// 1 <= sf <= 14 (8-bit) or 30 (16-bit): the sample step of mulCRow.
template <class T>
inline T mulCSample(T a, T c, int sf) {
  using W = typename detail::Wide<T>::Prod;
  return detail::clampTo<T, W>(detail::roundShift<W>(W(W(a) * W(c)), sf));
}

// |a - b| saturated to the type (see absDiffRef): exact for unsigned samples;
// for signed 16-bit ones the wrapped difference of the larger minus the
// smaller is exact (at most 65535) and stays in 16-bit lanes before the cap.
template <class T>
inline T absDiffSample(T a, T b) {
  if constexpr (std::is_unsigned_v<T>) {
    return T(a > b ? a - b : b - a);
  } else {
    using U = std::make_unsigned_t<T>;
    constexpr U hi = U(std::numeric_limits<T>::max());
    const U u = a > b ? U(U(a) - U(b)) : U(U(b) - U(a));
    return T(u > hi ? hi : u);
  }
}

// ---- rows --------------------------------------------------------------------

template <class T>
inline void addRow(const T* a, const T* b, T* d, int n, int sf) {
  using W = typename detail::Wide<T>::Sum;
  if (sf == 1) {
    for (int i = 0; i < n; ++i) d[i] = halveSample(a[i], b[i]);
    return;
  }
  detail::scaledRow<T, W>(d, n, sf, [&](int i) { return W(W(a[i]) + W(b[i])); });
}
template <class T>
inline void subRow(const T* a, const T* b, T* d, int n, int sf) {
  using W = typename detail::Wide<T>::Diff;
  detail::scaledRow<T, W>(d, n, sf, [&](int i) { return W(W(a[i]) - W(b[i])); });
}
template <class T>
inline void mulCRow(const T* a, T c, T* d, int n, int sf) {
  using W = typename detail::Wide<T>::Prod;
  detail::scaledRow<T, W>(d, n, sf, [&](int i) { return W(W(a[i]) * W(c)); });
}
template <class T>
inline void addCRow(const T* a, T c, T* d, int n, int sf) {
  using W = typename detail::Wide<T>::Sum;
  detail::scaledRow<T, W>(d, n, sf, [&](int i) { return W(W(a[i]) + W(c)); });
}
template <class T>
inline void subCRow(const T* a, T c, T* d, int n, int sf) {
  using W = typename detail::Wide<T>::Diff;
  detail::scaledRow<T, W>(d, n, sf, [&](int i) { return W(W(a[i]) - W(c)); });
}
template <class T>
inline void absDiffRow(const T* a, const T* b, T* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = absDiffSample(a[i], b[i]);
}
template <class T>
inline void absRow(const T* a, T* d, int n) {
  using W = typename detail::Wide<T>::Diff;
  for (int i = 0; i < n; ++i) {
    const W v = W(a[i]);
    d[i] = detail::clampTo<T, W>(v < 0 ? -v : v);
  }
}

// ---- image operations ----------------------------------------------------------

namespace detail {

// The row loops of the operations the engines run many passes of, after the
// checks; arith_avx2.cpp compiles the same loops for AVX2.
template <class T>
VP_ROWS_INLINE void addRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi, int sf) {
  for (int y = 0; y < roi.height; ++y) addRow(row(a, aStep, y), row(b, bStep, y), row(dst, dstStep, y), roi.width, sf);
}
template <class T>
VP_ROWS_INLINE void addCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  for (int y = 0; y < roi.height; ++y) addCRow(row(src, srcStep, y), value, row(dst, dstStep, y), roi.width, sf);
}
template <class T>
VP_ROWS_INLINE void mulCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  for (int y = 0; y < roi.height; ++y) mulCRow(row(src, srcStep, y), value, row(dst, dstStep, y), roi.width, sf);
}
template <class T>
VP_ROWS_INLINE void absDiffRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi) {
  for (int y = 0; y < roi.height; ++y) absDiffRow(row(a, aStep, y), row(b, bStep, y), row(dst, dstStep, y), roi.width);
}

}  // namespace detail

// The same loops compiled for AVX2 (arith_avx2.cpp), for 8-bit and 16-bit
// samples; run only where cpu::avx2() says so.
template <class T>
inline constexpr bool kAvx2Rows = std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>;
namespace avx2 {
template <class T>
VP_AVX2 void addRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi, int sf);
template <class T>
VP_AVX2 void addCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf);
template <class T>
VP_AVX2 void mulCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf);
template <class T>
VP_AVX2 void absDiffRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi);
}  // namespace avx2

// dst = (a + b) / 2^sf.
template <class T>
inline int add(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi, int sf) {
  if (int st = check(roi, a, b, dst); st != kOk) return st;
  if constexpr (kAvx2Rows<T>)
    if (cpu::avx2()) return avx2::addRows<T>(a, aStep, b, bStep, dst, dstStep, roi, sf), kOk;
  detail::addRows<T>(a, aStep, b, bStep, dst, dstStep, roi, sf);
  return kOk;
}

// dst = (a - b) / 2^sf.
template <class T>
inline int sub(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi, int sf) {
  return forRows(roi, [&](int y) { subRow(row(a, aStep, y), row(b, bStep, y), row(dst, dstStep, y), roi.width, sf); },
                 a, b, dst);
}

// dst = (src + value) / 2^sf.
template <class T>
inline int addC(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if constexpr (kAvx2Rows<T>)
    if (cpu::avx2()) return avx2::addCRows<T>(src, srcStep, value, dst, dstStep, roi, sf), kOk;
  detail::addCRows<T>(src, srcStep, value, dst, dstStep, roi, sf);
  return kOk;
}

// dst = (src - value) / 2^sf.
template <class T>
inline int subC(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  return forRows(roi, [&](int y) { subCRow(row(src, srcStep, y), value, row(dst, dstStep, y), roi.width, sf); },
                 src, dst);
}

// dst = src * value / 2^sf.
template <class T>
inline int mulC(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if constexpr (kAvx2Rows<T>)
    if (cpu::avx2()) return avx2::mulCRows<T>(src, srcStep, value, dst, dstStep, roi, sf), kOk;
  detail::mulCRows<T>(src, srcStep, value, dst, dstStep, roi, sf);
  return kOk;
}

// dst = |a - b|, saturated (see absDiffRef).
template <class T>
inline int absDiff(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi) {
  if (int st = check(roi, a, b, dst); st != kOk) return st;
  if constexpr (kAvx2Rows<T>)
    if (cpu::avx2()) return avx2::absDiffRows<T>(a, aStep, b, bStep, dst, dstStep, roi), kOk;
  detail::absDiffRows<T>(a, aStep, b, bStep, dst, dstStep, roi);
  return kOk;
}

// dst = |src|, saturated (|-32768| = 32767).
template <class T>
inline int abs(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) { absRow(row(src, srcStep, y), row(dst, dstStep, y), roi.width); }, src, dst);
}

inline constexpr auto add_8u_C1 = &add<uint8_t>;
inline constexpr auto add_16s_C1 = &add<int16_t>;
inline constexpr auto sub_8u_C1 = &sub<uint8_t>;
inline constexpr auto sub_16s_C1 = &sub<int16_t>;
inline constexpr auto addC_8u_C1 = &addC<uint8_t>;
inline constexpr auto addC_16s_C1 = &addC<int16_t>;
inline constexpr auto subC_8u_C1 = &subC<uint8_t>;
inline constexpr auto subC_16s_C1 = &subC<int16_t>;
inline constexpr auto mulC_8u_C1 = &mulC<uint8_t>;
inline constexpr auto mulC_16s_C1 = &mulC<int16_t>;
inline constexpr auto absDiff_8u_C1 = &absDiff<uint8_t>;
inline constexpr auto absDiff_16s_C1 = &absDiff<int16_t>;
inline constexpr auto abs_16s_C1 = &abs<int16_t>;

// ---- float accumulation --------------------------------------------------------

// acc(p) += float(a(p)) * float(b(p)), products and sums in single precision.
template <class S>
inline int addProduct(const S* a, int aStep, const S* b, int bStep, float* acc, int accStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const S* pa = row(a, aStep, y);
    const S* pb = row(b, bStep, y);
    float* pc = row(acc, accStep, y);
    for (int x = 0; x < roi.width; ++x) pc[x] += static_cast<float>(pa[x]) * static_cast<float>(pb[x]);
  }, a, b, acc);
}

// dst(p) = src(p) * value in single precision; dst may be src.
inline int mulC_32f(const float* src, int srcStep, float value, float* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const float* s = row(src, srcStep, y);
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = s[x] * value;
  }, src, dst);
}

// ---- integer accumulation ------------------------------------------------------

// acc(p) + src(p), saturated to the accumulator type: the per-sample
// definition of accumulate.
template <class S, class A>
inline A accumulateRef(S src, A acc) {
  return saturate<A>(int64_t(acc) + int64_t(src));
}

// acc(p) = acc(p) + src(p), saturated to A, which is at least as wide as S.
// Sums of many 8-bit images stay exact in 16 bits up to 257 of them.
template <class S, class A>
inline int accumulate(const S* src, int srcStep, A* acc, int accStep, Roi roi) {
  static_assert(std::is_unsigned_v<S> && std::is_unsigned_v<A> && sizeof(A) >= sizeof(S) && sizeof(A) <= 2,
                "unsigned samples into an unsigned accumulator of at most 16 bits");
  return forRows(roi, [&](int y) {
    const S* s = row(src, srcStep, y);
    A* a = row(acc, accStep, y);
    // The sum wraps in A's own lanes and a wrapped sum (smaller than the
    // accumulator was) is capped: a form the compiler turns into saturating
    // vector adds.
    for (int x = 0; x < roi.width; ++x) {
      const A v = A(a[x] + A(s[x]));
      a[x] = v < a[x] ? std::numeric_limits<A>::max() : v;
    }
  }, src, acc);
}

inline constexpr auto addProduct_8u32f_C1 = &addProduct<uint8_t>;
inline constexpr auto accumulate_8u16u_C1 = &accumulate<uint8_t, uint16_t>;
inline constexpr auto accumulate_16u16u_C1 = &accumulate<uint16_t, uint16_t>;

}  // namespace vpp
