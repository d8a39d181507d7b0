// Arithmetic on float accumulators.
#pragma once

#include "vpp/core.h"

namespace vpp {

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

inline constexpr auto addProduct_8u32f_C1 = &addProduct<uint8_t>;

}  // namespace vpp
