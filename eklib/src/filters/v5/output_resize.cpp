// The crop and resize of the processed frame to the caller's output size.
#include <cstdint>
#include <memory>
#include <new>

#include "filters/v5/srdizoom.h"
#include "image/core/host_frame.h"
#include "vpp/copy.h"
#include "vpp/core.h"
#include "vpp/resize.h"

namespace {

// Super-sampling averages areas and cannot enlarge: it is taken for a strong
// reduction only when neither direction grows.
constexpr double kSuperSampleBelow = 0.3;

// Picks super-sampling only for a strong reduction with no growth: fx 0.25, fy 0.5 gives true,
// while fx 0.25, fy 1.2 gives false and falls to Lanczos-3.
bool superSamples(double fx, double fy) {
  return (fx < kSuperSampleBelow || fy < kSuperSampleBelow) && fx <= 1.0 && fy <= 1.0;
}

}  // namespace

int resizeToOutput(const uint8_t* buf, int bufStep, int bufWidth, int bufHeight, int cropTop, int cropBottom,
                   int cropLeft, int cropRight, uint8_t* dst, int dstStep, int dstWidth, int dstHeight) {
  if (cropTop < 0 || cropBottom < 0 || cropLeft < 0 || cropRight < 0) return 0;
  // Computed in 64 bits so that large crops cannot wrap; bufWidth 100 with crops 60 and 50 gives
  // cw -10, which the next check refuses.
  const int64_t cw = int64_t(bufWidth) - cropLeft - cropRight, ch = int64_t(bufHeight) - cropTop - cropBottom;
  if (cw < 1 || ch < 1) return 0;
  if (!hostFrameUsable(buf, bufStep, bufWidth, bufHeight) || !hostFrameUsable(dst, dstStep, dstWidth, dstHeight))
    return 0;

  // The crop's top-left pixel: row cropTop, then 4 bytes per skipped column; the source keeps
  // bufStep, so rows of the crop stride over the full buffer.
  const uint8_t* corner = vpp::row(buf, bufStep, cropTop) + 4 * static_cast<ptrdiff_t>(cropLeft);
  const vpp::Roi src{static_cast<int>(cw), static_cast<int>(ch)}, out{dstWidth, dstHeight};
  // An exact fit needs no factors or work buffer; the comparison turns the library status into 1
  // or 0.
  if (cw == dstWidth && ch == dstHeight) return vpp::copy<uint8_t, 4>(corner, bufStep, dst, dstStep, out) == vpp::kOk;

  // Factors are output over crop size: a 400-pixel-wide crop to 100 gives fx 0.25.
  const double fx = static_cast<double>(dstWidth) / static_cast<double>(cw);
  const double fy = static_cast<double>(dstHeight) / static_cast<double>(ch);
  // The library sizes the scratch area for this source, output and 4 channels; it is freed when
  // work leaves scope.
  const int64_t bytes = vpp::resizeBufferSize(src, out, 4);
  std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]);
  if (!work) return 0;
  const auto resize = superSamples(fx, fy) ? vpp::resizeSuperSample_8u_C4 : vpp::resizeLanczos3_8u_C4;
  return resize(corner, bufStep, src, dst, dstStep, out, fx, fy, work.get()) == vpp::kOk;
}
