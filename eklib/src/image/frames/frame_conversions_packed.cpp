// Packed RGB buffers (3 samples a pixel, no alpha) to planar images and back.
#include <algorithm>

#include "image/colour/colour_space.h"
#include "image/frames/frame_conversions.h"
#include "image/core/frame_windows.h"
#include "image/core/image_ops.h"
#include "vpp/vpp.h"

namespace {

// The part two sizes have in common.
struct Common {
  int w, h;
  bool empty() const { return w < 1 || h < 1; }
};
// Example: a 100 x 50 buffer and a 120 x 60 image share 100 x 50.
Common common(int w0, int h0, int w1, int h1) { return {std::min(w0, w1), std::min(h0, h1)}; }

// Rows of 3 x width samples; 0 when that pitch does not fit a 32-bit step.
template <class T>
[[nodiscard]] int packedStep(int width) {
  // Formed in 64 bits so the product cannot wrap; e.g. 1000 pixels give 3000 bytes for 8-bit and
  // 6000 for 16-bit samples.
  const int64_t bytes = 3 * static_cast<int64_t>(width) * static_cast<int64_t>(sizeof(T));
  return bytes > INT32_MAX ? 0 : static_cast<int>(bytes);
}

}  // namespace

void rgbToPlanar_8u(const uint8_t* rgb, int rowBytes, int width, int height, PlanarImage<uint8_t>* dst,
                    PlanarImage<uint8_t>* tmp) {
  const int W = dst->width, H = dst->height;
  const Common part = common(width, height, W, H);
  if (rgb == nullptr || dst->p0 == nullptr || part.empty() || static_cast<int64_t>(rowBytes) < 3LL * part.w ||
      tmp->p0 == nullptr || tmp->width < W || tmp->height < H)
    return;
  uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
  // Only the common part is read from the buffer; rowBytes was checked to cover 3 x part.w bytes.
  vpp::copyC3P3<uint8_t>(rgb, rowBytes, t, tmp->step, {part.w, part.h});
  ReaderWindow w;
  // The conversion below reads all of W x H in tmp, so the margins past the copied part are filled
  // by replication; e.g. 120 x 60 from a 100 x 50 buffer gives right 20 and bottom 10.
  w.right = W - part.w;
  w.bottom = H - part.h;
  for (int k = 0; k < 3; ++k) replicateWindow(t[k], tmp->step, W, H, w);
  const uint8_t* const s[3] = {tmp->p0, tmp->p1, tmp->p2};
  uint8_t* const d[3] = {dst->p0, dst->p1, dst->p2};
  vpp::rgbToYCbCr_8u_P3(s, tmp->step, d, dst->step, {W, H});
}

void planarYCbCrToRGB_8u(const PlanarImage<uint8_t>* src, uint8_t* rgb, int rgbWidth, int rgbHeight, int convert,
                         PlanarImage<uint8_t>* tmp) {
  const int W = src->width, H = src->height;
  const Common part = common(W, H, rgbWidth, rgbHeight);
  // The buffer's step comes from rgbWidth, not the common width, so rows stay 3 x rgbWidth bytes
  // apart even when only part of each is written.
  const int rgbStep = packedStep<uint8_t>(rgbWidth);
  if (rgb == nullptr || src->p0 == nullptr || part.empty() || rgbStep == 0) return;
  // Both branches fill tmp with the whole source; only the common part then reaches the buffer.
  if (convert != 0) {
    if (tmp->p0 == nullptr || tmp->width < W || tmp->height < H) return;
    const uint8_t* const s[3] = {src->p0, src->p1, src->p2};
    uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
    vpp::yCbCrToRgb_8u_P3(s, src->step, t, tmp->step, {W, H});
  } else {
    assuredOk(copyPlanar_8u(src, tmp));  // src holds samples, as checked
  }
  const uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
  vpp::copyP3C3<uint8_t>(t, tmp->step, rgb, rgbStep, {part.w, part.h});
}

void rgbToPlanarYuv_16s(const short* rgb, int rowSamples, int srcW, int srcH, PlanarImage<int16_t>* dst) {
  const int W = dst->width, H = dst->height;
  const Common part = common(srcW, srcH, W, H);
  if (rgb == nullptr || dst->p0 == nullptr || part.empty() || static_cast<int64_t>(rowSamples) < 3LL * part.w)
    return;
  // Negative samples count as 0; outside the source the nearest edge pixel
  // stands in, so every sample handed on is defined.
  Image<uint16_t, 3> t(W, H);
  for (int i = 0; i < H; ++i) {
    // rowSamples becomes a byte step for vpp::row; rows past the common height repeat its last
    // row, e.g. with part.h 3, rows 3 and on read row 2.
    const short* s = vpp::row(rgb, static_cast<ptrdiff_t>(rowSamples) * 2, std::min(i, part.h - 1));
    uint16_t* d = t.rowPtr(i);
    for (int j = 0; j < W; ++j) {
      const short* p = s + 3 * static_cast<ptrdiff_t>(std::min(j, part.w - 1));
      // Clamping at 0 before the cast keeps negative samples from turning into large unsigned
      // values.
      for (int c = 0; c < 3; ++c) d[3 * j + c] = static_cast<uint16_t>(std::max<short>(p[c], 0));
    }
  }
  assuredDone(rgb2Yuv_16u_C3P3(&t, dst, Rect{0, 0, W, H}));
}

void yuvPlanarToRgb_16s(const PlanarImage<int16_t>* src, short* dst, int dstWidth, int dstHeight, int convert) {
  const int W = src->width, H = src->height;
  const Common part = common(W, H, dstWidth, dstHeight);
  const int dstStep = packedStep<int16_t>(dstWidth);
  if (dst == nullptr || src->p0 == nullptr || part.empty() || dstStep == 0) return;
  // Either branch writes the source's W x H into t; only the common part is copied to dst.
  Image<int16_t, 3> t;
  if (convert != 0)
    assuredDone(yuv2Rgb_16s_P3C3(src, &t, Rect{0, 0, W, H}));
  else
    assuredOk(copyPlanarToC3_16s(src, &t));  // src holds samples, as checked
  vpp::copy<int16_t, 3>(t.data, t.step, dst, dstStep, {part.w, part.h});
}
