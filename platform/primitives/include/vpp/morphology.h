// Local minimum and maximum over a (2rx+1) x (2ry+1) window centred on each
// pixel (anchor (rx, ry)): erosion and dilation with a rectangle.
//
// The source pointer is the region's top-left pixel; the window reaches rx
// columns and ry rows around the region, which must be readable. Only the
// region of dst is written; dst must not overlap src.
//
// Status: kNullPtrErr, kSizeErr (region below 1 x 1), kMaskSizeErr (a
// negative radius).
#pragma once

#include <cstdint>

#include "vpp/core.h"

namespace vpp {

template <class T>
int filterMin(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry);
template <class T>
int filterMax(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry);

#define VPP_MORPHOLOGY_EXTERN(T)                                            \
  extern template int filterMin<T>(const T*, int, T*, int, Roi, int, int); \
  extern template int filterMax<T>(const T*, int, T*, int, Roi, int, int);
VPP_MORPHOLOGY_EXTERN(uint8_t)
VPP_MORPHOLOGY_EXTERN(int16_t)
VPP_MORPHOLOGY_EXTERN(float)
#undef VPP_MORPHOLOGY_EXTERN

inline constexpr auto filterMin_8u_C1 = &filterMin<uint8_t>;
inline constexpr auto filterMax_8u_C1 = &filterMax<uint8_t>;
inline constexpr auto filterMin_16s_C1 = &filterMin<int16_t>;
inline constexpr auto filterMax_16s_C1 = &filterMax<int16_t>;
inline constexpr auto filterMin_32f_C1 = &filterMin<float>;
inline constexpr auto filterMax_32f_C1 = &filterMax<float>;

// ---- the scalar definition ---------------------------------------------------

template <bool isMax, class T>
inline int filterExtremeRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (rx < 0 || ry < 0) return kMaskSizeErr;
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x) {
      T v = row(src, srcStep, y - ry)[x - rx];
      for (int j = -ry; j <= ry; ++j)
        for (int i = -rx; i <= rx; ++i) {
          const T s = row(src, srcStep, y + j)[x + i];
          v = isMax ? (v < s ? s : v) : (s < v ? s : v);
        }
      row(dst, dstStep, y)[x] = v;
    }
  return kOk;
}

template <class T>
inline int filterMinRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  return filterExtremeRef<false>(src, srcStep, dst, dstStep, roi, rx, ry);
}
template <class T>
inline int filterMaxRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  return filterExtremeRef<true>(src, srcStep, dst, dstStep, roi, rx, ry);
}

}  // namespace vpp
