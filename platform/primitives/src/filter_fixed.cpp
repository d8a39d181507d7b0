// The fixed Gaussians by columns then rows. Both kernels are symmetric, so
// per output row each column of the window is first reduced to the few sums
// the kernel rows need; the 3x3 kernel is separable (1 2 1 twice), the 5x5
// one is not, but its rows come in three kinds. All integer, so the result
// equals the direct 2-D sum exactly.
#include <algorithm>

#include "vpp/filter_fixed.h"

namespace vpp {
namespace {

constexpr int kChunk = 1024;  // output samples per row segment (stack buffers)

// Runs seg(y, x0, m) over the region in row segments of at most kChunk.
template <class Seg>
void bySegments(Roi roi, Seg seg) {
  for (int y = 0; y < roi.height; ++y)
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) seg(y, x0, std::min(kChunk, roi.width - x0));
}

}  // namespace

template <class T>
int filterGauss3x3(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if constexpr (std::is_same_v<T, uint8_t>)
    if (roi.width >= 32 && cpu::avx2()) return avx2::gauss3x3Bytes(src, srcStep, dst, dstStep, roi), kOk;
  alignas(32) int32_t col[kChunk + 2];
  bySegments(roi, [&](int y, int x0, int m) {
    const T* __restrict a = row(src, srcStep, y - 1) + x0 - 1;
    const T* __restrict b = row(src, srcStep, y) + x0 - 1;
    const T* __restrict c = row(src, srcStep, y + 1) + x0 - 1;
    for (int i = 0; i < m + 2; ++i) col[i] = int32_t(a[i]) + 2 * int32_t(b[i]) + int32_t(c[i]);
    T* __restrict d = row(dst, dstStep, y) + x0;
    for (int x = 0; x < m; ++x) {
      const int32_t v = col[x] + 2 * col[x + 1] + col[x + 2];
      // v / 16, ties to even: the quotient's low bit decides the half.
      int32_t q = (v + 7 + ((v >> kGauss3x3Shift) & 1)) >> kGauss3x3Shift;
      if constexpr (std::is_same_v<T, int16_t>) q = q < -32768 ? -32768 : (q > 32767 ? 32767 : q);
      d[x] = static_cast<T>(q);
    }
  });
  return kOk;
}

template <class T>
int filterGauss5x5(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  static_assert(std::is_same_v<T, uint8_t>, "the 5x5 Gaussian is defined on 8-bit samples");
  if (int st = check(roi, src, dst); st != kOk) return st;
  alignas(32) int32_t c0[kChunk + 4], c1[kChunk + 4], c2[kChunk + 4];
  bySegments(roi, [&](int y, int x0, int m) {
    const T* s[5];
    for (int j = 0; j < 5; ++j) s[j] = row(src, srcStep, y + j - 2) + x0 - 2;
    for (int i = 0; i < m + 4; ++i) {
      const int32_t outer = int32_t(s[0][i]) + s[4][i], inner = int32_t(s[1][i]) + s[3][i], mid = s[2][i];
      c0[i] = 2 * outer + 7 * inner + 12 * mid;
      c1[i] = 7 * outer + 31 * inner + 52 * mid;
      c2[i] = 12 * outer + 52 * inner + 127 * mid;
    }
    T* __restrict d = row(dst, dstStep, y) + x0;
    for (int x = 0; x < m; ++x) {
      const int32_t v = c0[x] + c1[x + 1] + c2[x + 2] + c1[x + 3] + c0[x + 4];
      // Non-negative sums below 2^18: (2v + 571) / 1142 is the nearest quotient.
      d[x] = static_cast<T>(static_cast<uint32_t>(2 * v + kGauss5x5Divisor) / uint32_t(2 * kGauss5x5Divisor));
    }
  });
  return kOk;
}

template int filterGauss3x3<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi);
template int filterGauss3x3<int16_t>(const int16_t*, int, int16_t*, int, Roi);
template int filterGauss5x5<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi);

}  // namespace vpp
