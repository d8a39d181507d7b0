// Cubic resampling, scalar: the weights of a row are computed once per output
// row, those of a column once per output pixel.
#include "vpp/resize.h"

#include <cmath>

namespace vpp {

template <class T>
int resizeCubic(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                double yFactor) {
  if (int st = check(srcSize, src, dst); st != kOk) return st;
  if (dstSize.width < 1 || dstSize.height < 1) return kSizeErr;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return kResizeFactorErr;
  for (int y = 0; y < dstSize.height; ++y) {
    const CubicTaps ty = cubicTaps(y, yFactor, srcSize.height);
    const T* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = row(src, srcStep, static_cast<int>(clampIndex(ty.first + k, srcSize.height)));
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dstSize.width; ++x) {
      const CubicTaps tx = cubicTaps(x, xFactor, srcSize.width);
      int cols[4];
      for (int k = 0; k < 4; ++k) cols[k] = static_cast<int>(clampIndex(tx.first + k, srcSize.width));
      float acc = 0.0f;
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += tx.w[k] * static_cast<float>(rows[j][cols[k]]);
        acc += ty.w[j] * sum;
      }
      d[x] = saturate<T>(acc);
    }
  }
  return kOk;
}

template int resizeCubic<float>(const float*, int, Roi, float*, int, Roi, double, double);

}  // namespace vpp
