// Float sample arithmetic over whole regions, in single precision: absolute
// value, sums and differences of two images, a constant subtracted, and the
// multiply-accumulate of two images. mulC_32f and addProduct (arith.h) and
// the one-sided clamps thresholdLT / thresholdGT (threshold.h) complete the
// family.
//
// Every operation is one IEEE single-precision operation a sample, in the
// order written (no contraction into fused multiply-adds), so the per-sample
// references below state the result exactly; the row loops agree with them
// bit for bit. Every operation works in place (dst == a, dst == b or
// dst == src).
#pragma once

#include "vpp/arith.h"
#include "vpp/core.h"
#include "vpp/threshold.h"

namespace vpp {

// ---- per-sample references ---------------------------------------------------

// |a|: the sign bit cleared (|-0| = +0, NaN stays NaN).
inline float absRef_32f(float a) { return std::fabs(a); }
inline float addRef_32f(float a, float b) { return a + b; }
inline float subRef_32f(float a, float b) { return a - b; }
inline float subCRef_32f(float a, float c) { return a - c; }
// acc + a * b: the product rounded, then the sum.
inline float addProductRef_32f(float acc, float a, float b) { return acc + a * b; }

// ---- image operations ----------------------------------------------------------

// dst = |src|.
inline int abs_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const float* s = row(src, srcStep, y);
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = absRef_32f(s[x]);
  }, src, dst);
}

// dst = a + b.
inline int add_32f(const float* a, int aStep, const float* b, int bStep, float* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const float* pa = row(a, aStep, y);
    const float* pb = row(b, bStep, y);
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = pa[x] + pb[x];
  }, a, b, dst);
}

// dst = a - b.
inline int sub_32f(const float* a, int aStep, const float* b, int bStep, float* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const float* pa = row(a, aStep, y);
    const float* pb = row(b, bStep, y);
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = pa[x] - pb[x];
  }, a, b, dst);
}

// dst = src - value.
inline int subC_32f(const float* src, int srcStep, float value, float* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const float* s = row(src, srcStep, y);
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = s[x] - value;
  }, src, dst);
}

// acc += a * b.
inline constexpr auto addProduct_32f_C1 = &addProduct<float>;

}  // namespace vpp
