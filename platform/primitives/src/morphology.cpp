// Local minimum and maximum, separably: per output row, the extreme down each
// column of the window into a row buffer, then the extreme along that buffer.
// Both loops run over whole rows and vectorise.
#include <algorithm>

#include "vpp/morphology.h"

namespace vpp {
namespace {

template <bool isMax, class T>
inline T pick(T a, T b) {
  if constexpr (isMax)
    return a < b ? b : a;
  else
    return b < a ? b : a;
}

constexpr int kChunk = 2048;

template <bool isMax, class T>
int filterExtreme(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (rx < 0 || ry < 0) return kMaskSizeErr;
  // The column extremes of a chunk need 2 rx more samples than it has; a
  // window wider than the buffer (none in the library) takes the reference.
  const int step = kChunk - 2 * rx;
  if (step < 64) return filterExtremeRef<isMax>(src, srcStep, dst, dstStep, roi, rx, ry);
  alignas(32) T col[kChunk];
  for (int y = 0; y < roi.height; ++y) {
    T* __restrict d = row(dst, dstStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += step) {
      const int m = std::min(step, roi.width - x0), n = m + 2 * rx;
      const T* first = row(src, srcStep, y - ry) + x0 - rx;
      for (int i = 0; i < n; ++i) col[i] = first[i];
      for (int j = -ry + 1; j <= ry; ++j) {
        const T* __restrict s = row(src, srcStep, y + j) + x0 - rx;
        for (int i = 0; i < n; ++i) col[i] = pick<isMax>(col[i], s[i]);
      }
      T* __restrict o = d + x0;
      for (int x = 0; x < m; ++x) o[x] = col[x];
      for (int i = 1; i <= 2 * rx; ++i)
        for (int x = 0; x < m; ++x) o[x] = pick<isMax>(o[x], col[x + i]);
    }
  }
  return kOk;
}

}  // namespace

template <class T>
int filterMin(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  return filterExtreme<false>(src, srcStep, dst, dstStep, roi, rx, ry);
}
template <class T>
int filterMax(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int rx, int ry) {
  return filterExtreme<true>(src, srcStep, dst, dstStep, roi, rx, ry);
}

#define VPP_MORPHOLOGY_INSTANTIATE(T)                                \
  template int filterMin<T>(const T*, int, T*, int, Roi, int, int); \
  template int filterMax<T>(const T*, int, T*, int, Roi, int, int);
VPP_MORPHOLOGY_INSTANTIATE(uint8_t)
VPP_MORPHOLOGY_INSTANTIATE(int16_t)
VPP_MORPHOLOGY_INSTANTIATE(float)
#undef VPP_MORPHOLOGY_INSTANTIATE

}  // namespace vpp
