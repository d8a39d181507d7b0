// Cubic resampling, scalar: the weights of a row are computed once per output
// row, those of the columns once per call.
#include "vpp/resize.h"

#include <cmath>
#include <vector>

namespace vpp {

template <class T, int C>
int resizeCubic(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                double yFactor) {
  if (int st = check(srcSize, src, dst); st != kOk) return st;
  if (dstSize.width < 1 || dstSize.height < 1) return kSizeErr;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return kResizeFactorErr;
  struct Column {
    int64_t offset[4];  // samples from the row start
    float w[4];
  };
  std::vector<Column> columns(static_cast<size_t>(dstSize.width));
  for (int x = 0; x < dstSize.width; ++x) {
    const CubicTaps tx = cubicTaps(x, xFactor, srcSize.width);
    for (int k = 0; k < 4; ++k) {
      columns[x].offset[k] = C * clampIndex(tx.first + k, srcSize.width);
      columns[x].w[k] = tx.w[k];
    }
  }
  for (int y = 0; y < dstSize.height; ++y) {
    const CubicTaps ty = cubicTaps(y, yFactor, srcSize.height);
    const T* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = row(src, srcStep, static_cast<int>(clampIndex(ty.first + k, srcSize.height)));
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dstSize.width; ++x) {
      const Column& col = columns[x];
      for (int c = 0; c < C; ++c) {
        float acc = 0.0f;
        for (int j = 0; j < 4; ++j) {
          float sum = 0.0f;
          for (int k = 0; k < 4; ++k) sum += col.w[k] * static_cast<float>(rows[j][col.offset[k] + c]);
          acc += ty.w[j] * sum;
        }
        d[C * x + c] = saturate<T>(acc);
      }
    }
  }
  return kOk;
}

template int resizeCubic<float, 1>(const float*, int, Roi, float*, int, Roi, double, double);
template int resizeCubic<uint8_t, 3>(const uint8_t*, int, Roi, uint8_t*, int, Roi, double, double);

}  // namespace vpp
