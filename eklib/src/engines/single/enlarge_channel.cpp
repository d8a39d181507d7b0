#include "engines/single/enlarge_channel.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engines/single/interpolate_field.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "vpp/core.h"

namespace {

constexpr int kPad = 3;

// The bytes a row of n samples `stride` apart spans.
[[nodiscard]] int64_t rowSpan(int n, int stride) { return static_cast<int64_t>(n - 1) * stride + 1; }

// n samples `from` stride apart into n samples `to` stride apart.
void strideRow(const uint8_t* s, int from, uint8_t* d, int to, int n) {
  for (int i = 0; i < n; ++i) d[static_cast<ptrdiff_t>(i) * to] = s[static_cast<ptrdiff_t>(i) * from];
}

}  // namespace

int enlargeChannel_8u(const unsigned char* src, int pixelStride, int srcStep, int w, int h, unsigned char* dst,
                      int dstStep, int factorX, int factorY) {
  if ((factorX != 1 && factorX != 2) || (factorY != 1 && factorY != 2)) return 0;
  // Only the doubled lines are supported.
  if (factorY != 2) return 0;
  if (src == nullptr || dst == nullptr || w < 1 || h < 1 || pixelStride < 1) return 0;
  // Both working images must have sizes an int holds.
  if (w > std::numeric_limits<int>::max() / 2 - kPad || h > std::numeric_limits<int>::max() / 2 - kPad) return 0;
  const int outW = factorX * w;
  if (srcStep < rowSpan(w, pixelStride) || dstStep < rowSpan(outW, pixelStride)) return 0;

  Image<uint8_t> padded(w + 2 * kPad, h + 2 * kPad);
  for (int j = 0; j < h; ++j) strideRow(vpp::row(src, srcStep, j), pixelStride, padded.rowPtr(kPad + j) + kPad, 1, w);
  replicateBorder_8u(&padded, kPad, kPad, kPad, kPad);

  Image<uint8_t> result(outW, 2 * h);
  if (interpolateField_8u(&padded, w, h, kPad, kPad, &result, factorX == 1 ? 1 : 2) == 0) return 0;
  for (int j = 0; j < result.height; ++j)
    strideRow(result.rowPtr(j), 1, vpp::row(dst, dstStep, j), pixelStride, result.width);
  return 1;
}
