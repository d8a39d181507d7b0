// Thresholds: bound the samples of a region from one side.
#pragma once

#include "vpp/core.h"

namespace vpp {

// dst(p) = level where src(p) > level, else src(p). dst may be src. A NaN is
// not above anything and passes through.
template <class T>
inline int thresholdGT(const T* src, int srcStep, T* dst, int dstStep, Roi roi, T level) {
  return forRows(roi, [&](int y) {
    const T* s = row(src, srcStep, y);
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = s[x] > level ? level : s[x];
  }, src, dst);
}

// dst(p) = level where src(p) < level, else src(p). dst may be src. A NaN is
// not below anything and passes through.
template <class T>
inline int thresholdLT(const T* src, int srcStep, T* dst, int dstStep, Roi roi, T level) {
  return forRows(roi, [&](int y) {
    const T* s = row(src, srcStep, y);
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = s[x] < level ? level : s[x];
  }, src, dst);
}

inline constexpr auto thresholdGT_32f_C1 = &thresholdGT<float>;
inline constexpr auto thresholdLT_32f_C1 = &thresholdLT<float>;

}  // namespace vpp
