#include "image/colour/colour_space.h"

#include <algorithm>

#include "image/core/frame_windows.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "vpp/vpp.h"

namespace {

// The 16-bit conversions run a row at a time in chunks whose float scratch
// lives on the stack: the same single-precision steps as whole-plane passes,
// with no working image to allocate and every chunk in the cache.
constexpr int kChunk = 256;

// fn(y, x0, n) for every chunk of n <= kChunk pixels of the w x h region at (x, y).
template <class Fn>
void forChunks(int x, int y, int w, int h, Fn&& fn) {
  for (int r = y; r < y + h; ++r)
    for (int x0 = x; x0 < x + w; x0 += kChunk) fn(r, x0, std::min(kChunk, x + w - x0));
}

// ---- host frames ------------------------------------------------------------------

enum class Direction { ToRgb, ToYCbCr };

// Runs convert(frame) on a frame that can be addressed safely: 1 when done
// or when the frame is empty, 0 (untouched) for a negative size, no pointer,
// rows shorter than a row, or misaligned 16-bit samples.
template <class T, class Convert>
[[nodiscard]] int onFrame(void* frame, int rowBytes, int width, int height, Convert&& convert) {
  if (width < 0 || height < 0) return 0;
  if (width == 0 || height == 0) return 1;
  T* data = static_cast<T*>(frame);
  if (!hostFrameUsable(data, rowBytes, width, height)) return 0;
  convert(data);
  return 1;
}

// 8-bit: the three colour bytes of every pixel are converted in place; the
// alpha bytes and the byte after the last pixel are never read or written.
template <Direction dir>
[[nodiscard]] int convertFrame8u(void* frame, int rowBytes, int width, int height) {
  return onFrame<uint8_t>(frame, rowBytes, width, height, [&](uint8_t* data) {
    uint8_t* colour = data + 1;
    const vpp::Roi roi{width, height};
    if constexpr (dir == Direction::ToRgb)
      vpp::yCbCrToRgb_8u_AC4(colour, rowBytes, colour, rowBytes, roi);
    else
      vpp::rgbToYCbCr_8u_AC4(colour, rowBytes, colour, rowBytes, roi);
  });
}

// 16-bit: samples read as unsigned, converted in float with 32768 as full
// scale, bounded above at 32768, rounded to nearest (ties to even) with
// negatives to 0.
template <Direction dir>
[[nodiscard]] int convertFrame16u(void* frame, int rowBytes, int width, int height) {
  return onFrame<uint16_t>(frame, rowBytes, width, height, [&](uint16_t* base) {
    constexpr float kFullScale = 32768.0f;
    const float range = kFullScale - 0.0f;
    forChunks(0, 0, width, height, [&](int y, int x0, int n) {
      uint16_t* px = hostPixel(base, rowBytes, x0, y) + 1;
      alignas(16) uint16_t s[3][kChunk];
      alignas(16) float f[3][kChunk];
      vpp::splitRow<uint16_t, 4>(px, s[0], s[1], s[2], n);
      for (int k = 0; k < 3; ++k) vpp::convertRow(s[k], f[k], n);
      if constexpr (dir == Direction::ToRgb)
        vpp::yCbCrToRgbRow_32f(f[0], f[1], f[2], n, range);
      else
        vpp::rgbToYCbCrRow_32f(f[0], f[1], f[2], n, range);
      for (int k = 0; k < 3; ++k) {
        vpp::thresholdGT<float>(f[k], 0, f[k], 0, {n, 1}, kFullScale);
        vpp::convertRow(f[k], s[k], n);
      }
      vpp::mergeRow<uint16_t, 4>(s[0], s[1], s[2], px, n);
    });
  });
}

template <Direction dir>
[[nodiscard]] int convertFrame(int mode, void* frame, int rowBytes, int width, int height) {
  switch (mode) {
    case 0: return convertFrame8u<dir>(frame, rowBytes, width, height);
    case 1: return convertFrame16u<dir>(frame, rowBytes, width, height);
    case 2: return 1;
    default: return 0;
  }
}

// ---- analog YUV -------------------------------------------------------------------

[[nodiscard]] bool rectInside(const Rect& r, int width, int height) {
  return windowInside(r.x, r.y, r.width, r.height, width, height);
}

[[nodiscard]] bool coversWhole(const Rect& r, int width, int height) {
  return r.x == 0 && r.y == 0 && r.width == width && r.height == height;
}

// Resize dst to the source's size; zero it when the rectangle leaves part of
// it unwritten, so no unset sample reaches the caller.
template <class R>
void prepareDestination(R* dst, int width, int height, const Rect& rect) {
  if (!dst->holds(width, height)) dst->allocate(width, height);
  if (coversWhole(rect, width, height)) return;
  if constexpr (requires { dst->p0; }) {
    assuredOk(setPlanar_16s(0, dst));  // allocated just above
  } else {
    using T = typename R::Sample;
    vpp::set<T>(T(0), dst->data, dst->step, {3 * width, height});
  }
}

template <class D>
[[nodiscard]] int yuvPlanarToRgb16(const PlanarImage<int16_t>* src, Image<D, 3>* dst, const Rect& rect) {
  if (!rectInside(rect, src->width, src->height)) return 1;
  prepareDestination(dst, src->width, src->height, rect);
  if (src->p0 == nullptr || dst->data == nullptr) return 1;
  forChunks(rect.x, rect.y, rect.width, rect.height, [&](int y, int x0, int n) {
    alignas(16) float f[3][kChunk];
    alignas(16) float rgb[3 * kChunk];
    for (int k = 0; k < 3; ++k) vpp::convertRow(sampleAt(src->plane(k), src->step, x0, y), f[k], n);
    vpp::yuvToRgbRow_32f(f[0], f[1], f[2], rgb, n);
    vpp::thresholdGT<float>(rgb, 0, rgb, 0, {3 * n, 1}, 32767.0f);
    vpp::convertRow(rgb, dst->rowPtr(y) + 3 * static_cast<ptrdiff_t>(x0), 3 * n);
  });
  return 1;
}

}  // namespace

// ---- host frames -------------------------------------------------------------------

int ayCbCr2Argb(int mode, void* frame, int rowBytes, int width, int height) {
  return convertFrame<Direction::ToRgb>(mode, frame, rowBytes, width, height);
}

int argb2AyCbCr(int mode, void* frame, int rowBytes, int width, int height) {
  return convertFrame<Direction::ToYCbCr>(mode, frame, rowBytes, width, height);
}

int ayCbCr2Argb_16u(void* frame, int rowBytes, int width, int height) {
  return convertFrame16u<Direction::ToRgb>(frame, rowBytes, width, height);
}

int argb2AyCbCr_16u(void* frame, int rowBytes, int width, int height) {
  return convertFrame16u<Direction::ToYCbCr>(frame, rowBytes, width, height);
}

// ---- studio-range YCbCr on float planes ---------------------------------------------

int yCbCr2Rgb_32f_P3(PlanarImage<float>* img, float lo, float hi) {
  float* const planes[3] = {img->p0, img->p1, img->p2};
  vpp::yCbCrToRgb_32f_P3(planes, img->step, hi - lo, {img->width, img->height});
  return 1;
}

int rgb2YCbCr_32f_P3(PlanarImage<float>* img, float lo, float hi) {
  float* const planes[3] = {img->p0, img->p1, img->p2};
  vpp::rgbToYCbCr_32f_P3(planes, img->step, hi - lo, {img->width, img->height});
  return 1;
}

// ---- analog YUV ----------------------------------------------------------------------

int rgb2Yuv_32f_C3P3(const Image<float, 3>* src, PlanarImage<float>* dst, const Rect& rect) {
  if (!rectInside(rect, src->width, src->height) || !rectInside(rect, dst->width, dst->height)) return 0;
  if (src->data == nullptr || dst->p0 == nullptr) return 1;
  float* const planes[3] = {sampleAt(dst->p0, dst->step, rect.x, rect.y), sampleAt(dst->p1, dst->step, rect.x, rect.y),
                            sampleAt(dst->p2, dst->step, rect.x, rect.y)};
  vpp::rgbToYuv_32f_C3P3(&src->at(rect.x, rect.y), src->step, planes, dst->step, {rect.width, rect.height});
  return 1;
}

int yuv2Rgb_32f_P3C3(const PlanarImage<float>* src, Image<float, 3>* dst, const Rect& rect) {
  if (!rectInside(rect, src->width, src->height) || !rectInside(rect, dst->width, dst->height)) return 0;
  if (src->p0 == nullptr || dst->data == nullptr) return 1;
  const float* const planes[3] = {sampleAt(src->p0, src->step, rect.x, rect.y),
                                  sampleAt(src->p1, src->step, rect.x, rect.y),
                                  sampleAt(src->p2, src->step, rect.x, rect.y)};
  vpp::yuvToRgb_32f_P3C3(planes, src->step, &dst->at(rect.x, rect.y), dst->step, {rect.width, rect.height});
  return 1;
}

int rgb2Yuv_16u_C3P3(const Image<uint16_t, 3>* src, PlanarImage<int16_t>* dst, const Rect& rect) {
  if (!rectInside(rect, src->width, src->height)) return 1;
  prepareDestination(dst, src->width, src->height, rect);
  if (src->data == nullptr || dst->p0 == nullptr) return 1;
  forChunks(rect.x, rect.y, rect.width, rect.height, [&](int y, int x0, int n) {
    alignas(16) float rgb[3 * kChunk];
    alignas(16) float f[3][kChunk];
    vpp::convertRow(src->rowPtr(y) + 3 * static_cast<ptrdiff_t>(x0), rgb, 3 * n);
    vpp::rgbToYuvRow_32f(rgb, f[0], f[1], f[2], n);
    for (int k = 0; k < 3; ++k) vpp::convertRow(f[k], sampleAt(dst->plane(k), dst->step, x0, y), n);
  });
  return 1;
}

int yuv2Rgb_16s_C3(short* data, int rowBytes, int width, int height) {
  if (data == nullptr || width < 1 || height < 1) return 1;
  if (static_cast<int64_t>(rowBytes) < 6 * static_cast<int64_t>(width) || rowBytes % 2 != 0 ||
      reinterpret_cast<uintptr_t>(data) % 2 != 0)
    return 1;
  forChunks(0, 0, width, height, [&](int y, int x0, int n) {
    int16_t* px = vpp::row(data, rowBytes, y) + 3 * static_cast<ptrdiff_t>(x0);
    alignas(16) int16_t s[3][kChunk];
    alignas(16) float f[3][kChunk];
    alignas(16) float rgb[3 * kChunk];
    vpp::splitRow<int16_t, 3>(px, s[0], s[1], s[2], n);
    for (int k = 0; k < 3; ++k) vpp::convertRow(s[k], f[k], n);
    vpp::yuvToRgbRow_32f(f[0], f[1], f[2], rgb, n);
    vpp::convertRow(rgb, px, 3 * n);
  });
  return 1;
}

int yuv2Rgb_16s_P3C3(const PlanarImage<int16_t>* src, Image<int16_t, 3>* dst, const Rect& rect) {
  return yuvPlanarToRgb16(src, dst, rect);
}

int yuv2Rgb_16s16u_P3C3(const PlanarImage<int16_t>* src, Image<uint16_t, 3>* dst, const Rect& rect) {
  return yuvPlanarToRgb16(src, dst, rect);
}
