// The joint wavelet denoiser on one ARGB tile.
#include "filters/wavelet/wldn4scale_argb.h"

#include <climits>
#include <cstdint>

#include "filters/wavelet/mrwl_1s.h"
#include "image/core/host_frame.h"
#include "image/frames/frame_conversions.h"

namespace {

// The read margin around the tile.
constexpr int kMargin = 20;

[[nodiscard]] int readTile(const uint8_t* f, int rowBytes, int fw, int fh, int x, int y, PlanarImage<float>& p,
                           Image<uint8_t>& s) {
  return argbToPlane_8u32f(f, rowBytes, fw, fh, x, y, &p, &s);
}
[[nodiscard]] int readTile(const uint16_t* f, int rowBytes, int fw, int fh, int x, int y, PlanarImage<float>& p,
                           Image<uint16_t>& s) {
  return argbToPlane_16u32f(f, rowBytes, fw, fh, x, y, &p, &s);
}
[[nodiscard]] int writeTile(PlanarImage<float>& p, uint8_t* f, int rowBytes, int fw, int fh, int x, int y, int w, int h,
                            Image<uint8_t>& s) {
  return planeToARGB_32f8u(&p, kMargin, kMargin, f, rowBytes, fw, fh, x, y, w, h, &s);
}
[[nodiscard]] int writeTile(PlanarImage<float>& p, uint16_t* f, int rowBytes, int fw, int fh, int x, int y, int w,
                            int h, Image<uint16_t>& s) {
  return planeToARGB_32f16u(&p, kMargin, kMargin, f, rowBytes, fw, fh, x, y, w, h, &s);
}

template <class T>
[[nodiscard]] int denoiseTile(const void* src, int srcRowBytes, int frameW, int frameH, int x, int y, int tileW,
                              int tileH, void* dst, int dstRowBytes, const float* thr, const float* gain,
                              const float* gHi, float gLo, int K, int L) {
  const T* in = static_cast<const T*>(src);
  T* out = static_cast<T*>(dst);
  if (thr == nullptr || gain == nullptr || gHi == nullptr) return 0;
  // The arrays hold 3 L, 3 L and L values; the denoiser reads them for 2..4
  // scales only (another count would act as 4 and read past them).
  if (L < 2 || L > 4) return 0;
  if (!hostFrameUsable(in, srcRowBytes, frameW, frameH) || !hostFrameUsable(out, dstRowBytes, frameW, frameH))
    return 0;
  if (tileW < 0 || tileH < 0 || tileW > INT_MAX - 2 * kMargin || tileH > INT_MAX - 2 * kMargin) return 0;
  // The read window [x - 20, x + tileW + 20) must overlap the frame; x <= frameW
  // already keeps its left end inside or left of the frame's right edge.
  if (int64_t(x) + tileW + kMargin <= 0 || int64_t(y) + tileH + kMargin <= 0) return 0;

  // A tile that does not start inside the frame writes nothing.
  if (x < 0 || y < 0 || x >= frameW || y >= frameH) return 1;

  const int W = tileW + 2 * kMargin, H = tileH + 2 * kMargin;
  PlanarImage<float> planes(W, H);
  Image<T> scratch(W, H);
  if (readTile(in, srcRowBytes, frameW, frameH, x - kMargin, y - kMargin, planes, scratch) == 0) return 0;
  // K other than 4 or 8 leaves the planes as read: the tile is copied.
  sameEitherWay(mrwldn4scale_32fRGB_P3IR(planes, thr, gain, gHi, gLo, K, L));
  // The writer refuses a frame it cannot address; the tile then says so.
  return writeTile(planes, out, dstRowBytes, frameW, frameH, x, y, tileW, tileH, scratch) != 0 ? 1 : 0;
}

}  // namespace

int wldn4scale_ARGBJointly(int depth, const void* src, int srcRowBytes, int frameW, int frameH, int x, int y,
                           int tileW, int tileH, void* dst, int dstRowBytes, const float* thr, const float* gain,
                           const float* gHi, float gLo, int K, int L) {
  if (x > frameW || y > frameH) return 0;
  if (depth == 0)
    return denoiseTile<uint8_t>(src, srcRowBytes, frameW, frameH, x, y, tileW, tileH, dst, dstRowBytes, thr, gain,
                                gHi, gLo, K, L);
  if (depth == 1)
    return denoiseTile<uint16_t>(src, srcRowBytes, frameW, frameH, x, y, tileW, tileH, dst, dstRowBytes, thr, gain,
                                 gHi, gLo, K, L);
  return 0;
}
