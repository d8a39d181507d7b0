/*
 * Builds packed 8-bit RGB from a region of three float planes in up to three passes. Each plane is
 * scaled, offset and narrowed into a temporary 8-bit planar image, and the primitives convert that
 * image to RGB. Only when the aspect differs from 1 is an intermediate RGB image resized by cubic
 * interpolation into dst. Every check runs before the first allocation, so a refused call leaves
 * dst as it was. One float line buffer serves all three plane passes.
 */
#include "image/colour/yuv_planes_to_rgb.h"

#include <cmath>
#include <vector>

#include "image/core/frame_windows.h"
#include "vpp/colour.h"
#include "vpp/convert.h"
#include "vpp/resize.h"

namespace {

// Beyond this a float size no longer converts to an int.
constexpr float kMaxSize = 2147483520.0f;  // the largest float below 2^31

// U and V are read at the same coordinates as Y, so each plane must cover the region on its own.
[[nodiscard]] bool holdsRegion(const Image<float>* img, const Rect& r) {
  return img != nullptr && img->data != nullptr && windowInside(r.x, r.y, r.width, r.height, img->width, img->height);
}

// One plane of the region, v gain + offset, rounded to 8 bits.
void affineTo8u(const Image<float>& src, const Rect& r, float gain, float offset, uint8_t* dst, int dstStep,
                std::vector<float>& line) {
  // Each row is first computed in float into `line`, which must hold at least r.width values, and
  // then narrowed to 8 bits in a single call.
  for (int y = 0; y < r.height; ++y) {
    const float* s = src.rowPtr(r.y + y) + r.x;
    for (int x = 0; x < r.width; ++x) line[x] = s[x] * gain + offset;
    vpp::convertRow(line.data(), vpp::row(dst, dstStep, y), r.width);
  }
}

void fitDst(Image<uint8_t, 3>* dst, int w, int h) {
  if (dst->data == nullptr || dst->width != w || dst->height != h) dst->allocate(w, h);
}

}  // namespace

void initYuvToRgbParams(YuvToRgbParams* p) {
  if (p == nullptr) return;
  p->yOffset = 0.0f;
  p->yGain = 1.0f;
  p->chromaGain = 1.0f;
  p->uCentre = 1.0f;
  p->aspect = 1.0f;
  p->roi = Rect{0, 0, 0, 0};
}

int yuvPlanesToRgb_32f8u(const YuvToRgbParams* p, const Image<float>* Y, const Image<float>* U,
                         const Image<float>* V, Image<uint8_t, 3>* dst) {
  if (p == nullptr || Y == nullptr || dst == nullptr) return 0;
  const Rect r = p->roi.width != 0 && p->roi.height != 0 ? p->roi : Rect{0, 0, Y->width, Y->height};
  if (r.width < 1 || r.height < 1 || !holdsRegion(Y, r) || !holdsRegion(U, r) || !holdsRegion(V, r)) return 0;
  const float aspect = p->aspect;
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) return 0;

  const int w = r.width, h = r.height;
  int outW = w, outH = h;
  double fx = 1.0, fy = 1.0;
  if (aspect >= 1.0f) {
    const float s = static_cast<float>(w) * aspect;
    // The negated test also refuses an infinite product; for example, w = 720 with aspect 1.5
    // gives s = 1080, so outW = 1080.
    if (!(s <= kMaxSize)) return 0;
    outW = static_cast<int>(s);
    fx = aspect;
  } else {
    // For example, h = 480 with aspect 0.5 gives s = 960, so outH = 960, and fy = 2.
    const float s = static_cast<float>(h) / aspect;
    if (!(s <= kMaxSize)) return 0;
    outH = static_cast<int>(s);
    fy = 1.0 / static_cast<double>(aspect);
  }
  const bool resize = !(std::fabs(static_cast<double>(aspect) - 1.0) <= 0.0001);

  PlanarImage<uint8_t> yuv(w, h);
  {
    std::vector<float> line(static_cast<size_t>(w));
    const float cg = p->chromaGain;
    affineTo8u(*Y, r, p->yGain, p->yOffset, yuv.p0, yuv.step, line);
    // With cg = 2 and uCentre = 1 the offset is -128, so U = 128 maps to 256 - 128 = 128 and the
    // centre stays put; V always keeps 128 fixed.
    affineTo8u(*U, r, cg, 128.0f * (1.0f - cg * p->uCentre), yuv.p1, yuv.step, line);
    affineTo8u(*V, r, cg, 128.0f * (1.0f - cg), yuv.p2, yuv.step, line);
  }
  const uint8_t* const planes[3] = {yuv.p0, yuv.p1, yuv.p2};
  if (!resize) {
    fitDst(dst, w, h);
    vpp::yuvToRgb_8u_P3C3(planes, yuv.step, dst->data, dst->step, {w, h});
    return 1;
  }
  // The resize reads a finished RGB image at the region's size, so the conversion cannot go
  // straight into dst here.
  Image<uint8_t, 3> rgb(w, h);
  vpp::yuvToRgb_8u_P3C3(planes, yuv.step, rgb.data, rgb.step, {w, h});
  fitDst(dst, outW, outH);
  vpp::resizeCubic_8u_C3(rgb.data, rgb.step, {w, h}, dst->data, dst->step, {outW, outH}, fx, fy);
  return 1;
}
