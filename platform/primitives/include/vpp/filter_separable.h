// Separable one-dimensional kernel filters: a column filter (along y) and a
// row filter (along x), with float kernels on float images and with integer
// kernels and a divisor on 8-bit and 16-bit images.
//
// For every pixel (x, y) of the region:
//   column: dst(x, y) = sum over j = 0..len-1 of kernel[j] * src(x, y + anchor - j)
//   row:    dst(x, y) = sum over j = 0..len-1 of kernel[j] * src(x + anchor - j, y)
// The source pointer is the region's top-left pixel; the rows (columns) from
// `anchor` before the region to `len - 1 - anchor` after it must be readable.
// Only the region is written; dst must not overlap src.
//
// Arithmetic, the same in the fast path and the scalar reference:
//   float kernels:  the products are summed in single precision, starting
//                   from 0, in the order j = 0, 1, ..., len-1.
//   8-bit samples:  the integer sum divided by the divisor, rounded to nearest
//                   with ties to even, saturated to 0..255; a power-of-two
//                   divisor is an exact shift with that rounding, any other
//                   divisor multiplies the sum by the single-precision
//                   reciprocal of the divisor before rounding.
//   16-bit samples: each weight is first multiplied by the single-precision
//                   reciprocal of the divisor; the weighted sum is accumulated
//                   in single precision (order as for float kernels), rounded
//                   to nearest with ties to even and saturated.
//
// Status: kNullPtrErr, kSizeErr (region below 1 x 1), kMaskSizeErr (len < 1),
// kAnchorErr (anchor outside 0..len-1), kDivisorErr (divisor < 1).
#pragma once

#include <cstdint>

#include "vpp/core.h"

namespace vpp {

template <class T>
int filterColumn(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len,
                 int anchor);
template <class T>
int filterRow(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor);
template <class T>
int filterColumnDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                    int anchor, int divisor);
template <class T>
int filterRowDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                 int anchor, int divisor);

extern template int filterColumn<float>(const float*, int, float*, int, Roi, const float*, int, int);
extern template int filterRow<float>(const float*, int, float*, int, Roi, const float*, int, int);
extern template int filterColumnDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int,
                                             int);
extern template int filterRowDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int);
extern template int filterColumnDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int,
                                             int);
extern template int filterRowDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int);

// The vector row of the 8-bit integer filters: out[i] for i < n is the sum
// over t < g of w[t] * taps[t][i], divided and rounded as above. Weights fit
// 16 bits and every sum fits 32 bits (the caller checks).
struct Divisor;
void filterTapsRow_8u(const uint8_t* const* taps, const int16_t* w, int g, int n, const Divisor& div, uint8_t* out);

// The float filters without the AVX path, whatever the processor (for the
// tests; filterColumn and filterRow take the AVX path where it exists).
int filterColumnNoAvx_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel,
                          int len, int anchor);
int filterRowNoAvx_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int len,
                       int anchor);

inline constexpr auto filterColumn_32f_C1 = &filterColumn<float>;
inline constexpr auto filterRow_32f_C1 = &filterRow<float>;
inline constexpr auto filterColumnDiv_8u_C1 = &filterColumnDiv<uint8_t>;
inline constexpr auto filterRowDiv_8u_C1 = &filterRowDiv<uint8_t>;
inline constexpr auto filterColumnDiv_16s_C1 = &filterColumnDiv<int16_t>;
inline constexpr auto filterRowDiv_16s_C1 = &filterRowDiv<int16_t>;

// ---- the scalar definition ---------------------------------------------------

// The argument checks every filter of this family makes, in this order.
template <class T, class K>
inline int checkKernel(Roi roi, const T* src, const T* dst, const K* kernel, int len, int anchor, int divisor) {
  if (int st = check(roi, src, dst, kernel); st != kOk) return st;
  if (len < 1) return kMaskSizeErr;
  if (anchor < 0 || anchor >= len) return kAnchorErr;
  if (divisor < 1) return kDivisorErr;
  return kOk;
}

// The divisor as the rounding rules use it.
struct Divisor {
  int value;
  float recip;  // single-precision reciprocal
  int shift;    // log2 of a power-of-two divisor, else -1

  explicit Divisor(int d) : value(d), recip(1.0f / static_cast<float>(d)), shift(-1) {
    if (d > 0 && (d & (d - 1)) == 0)
      for (shift = 0; (1 << shift) != d; ++shift) {
      }
  }
  // An exact integer sum of 8-bit products, divided and rounded.
  uint8_t round8u(int64_t sum) const {
    if (shift >= 0) return scaleRound<uint8_t>(sum, shift);
    return saturate<uint8_t>(static_cast<float>(sum) * recip);
  }
};

// One output sample: `at(j)` reads the source sample under tap j.
template <class T, class At>
inline T applyTaps(const float* kernel, int len, At at) {
  float acc = 0.0f;
  for (int j = 0; j < len; ++j) acc += kernel[j] * static_cast<float>(at(j));
  return saturate<T>(acc);
}

template <class T, class At>
inline T applyTapsDiv(const int32_t* kernel, int len, const Divisor& div, At at) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    int64_t sum = 0;
    for (int j = 0; j < len; ++j) sum += static_cast<int64_t>(kernel[j]) * at(j);
    return div.round8u(sum);
  } else {
    float acc = 0.0f;
    for (int j = 0; j < len; ++j) acc += (static_cast<float>(kernel[j]) * div.recip) * static_cast<float>(at(j));
    return saturate<T>(acc);
  }
}

// dst(x, y) = sample(at) over the region, where at(j) reads tap j of pixel
// (x, y) along the column or the row.
template <class T, class Sample>
inline void filterLineRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int anchor, bool vertical,
                          Sample sample) {
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x)
      row(dst, dstStep, y)[x] = sample([&](int j) {
        return vertical ? row(src, srcStep, y + anchor - j)[x] : row(src, srcStep, y)[x + anchor - j];
      });
}

template <class T>
inline int filterLineRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len,
                         int anchor, bool vertical) {
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, 1); st != kOk) return st;
  filterLineRef(src, srcStep, dst, dstStep, roi, anchor, vertical,
                [&](auto at) { return applyTaps<T>(kernel, len, at); });
  return kOk;
}

template <class T>
inline int filterLineDivRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                            int anchor, int divisor, bool vertical) {
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, divisor); st != kOk) return st;
  const Divisor div(divisor);
  filterLineRef(src, srcStep, dst, dstStep, roi, anchor, vertical,
                [&](auto at) { return applyTapsDiv<T>(kernel, len, div, at); });
  return kOk;
}

template <class T>
inline int filterColumnRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len,
                           int anchor) {
  return filterLineRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, true);
}
template <class T>
inline int filterRowRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len,
                        int anchor) {
  return filterLineRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, false);
}
template <class T>
inline int filterColumnDivRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel,
                              int len, int anchor, int divisor) {
  return filterLineDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor, true);
}
template <class T>
inline int filterRowDivRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                           int anchor, int divisor) {
  return filterLineDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor, false);
}

}  // namespace vpp
