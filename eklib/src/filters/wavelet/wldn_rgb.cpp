// The per-channel wavelet and edge driver of packed RGB tiles.
#include "filters/wavelet/wldn_rgb.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <optional>

#include "vpp/colour.h"
#include "vpp/core.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "filters/wavelet/wldn_plane.h"
#include "image/colour/colour_space.h"
#include "image/core/image_ops.h"
#include "image/frames/field_lines.h"
#include "image/smoothing/wzgauss11.h"

namespace {

// Pixels read around the ROI on every side for the filters' reach; planes refuses an ROI that lies
// closer than this to any tile edge.
constexpr int kMargin = 8;

// Clamps to the int16 range so the chroma offset, scaling and restore steps cannot wrap.
int16_t sat16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The window of a tile: its origin sample and row step in samples.
template <class T>
struct Window {
  T* origin;
  // Counted in samples, not bytes: for packed RGB it is 3 width, so row(y) lands y tile rows below
  // origin.
  int64_t step;
  int w, h;
  T* row(int y) const { return origin + step * y; }
};

// Window rows into the planes: YUV for 8 bits by the fixed-point formula,
// through the float converter for 16 bits; RGB sample for sample.
void readWindow(const Window<uint8_t>& win, bool yuv, PlanarImage<int16_t>& p) {
  // The 8-bit path converts pixel by pixel through the fixed-point YUV formula; RGB samples 0..255
  // are copied straight, as they fit int16.
  for (int y = 0; y < win.h; ++y) {
    const uint8_t* s = win.row(y);
    int16_t* d[3] = {p.rowPtr(0, y), p.rowPtr(1, y), p.rowPtr(2, y)};
    for (int x = 0; x < win.w; ++x, s += 3) {
      if (yuv) {
        uint8_t Y, U, V;
        vpp::rgbToYuvPixel_8u(s[0], s[1], s[2], Y, U, V);
        d[0][x] = Y;
        d[1][x] = U;
        d[2][x] = V;
      } else {
        for (int c = 0; c < 3; ++c) d[c][x] = s[c];
      }
    }
  }
}

void readWindow(const Window<uint16_t>& win, bool yuv, PlanarImage<int16_t>& p) {
  if (yuv) {
    // The converter takes an image, so the window is first copied into a contiguous three-channel
    // buffer and then converted whole.
    Image<uint16_t, 3> rgb(win.w, win.h);
    for (int y = 0; y < win.h; ++y) std::copy(win.row(y), win.row(y) + 3 * win.w, rgb.rowPtr(y));
    static_cast<void>(rgb2Yuv_16u_C3P3(&rgb, &p, Rect{0, 0, win.w, win.h}));
    return;
  }
  for (int y = 0; y < win.h; ++y) {
    const uint16_t* s = win.row(y);
    // 16-bit RGB samples above 32767 are capped there so they fit the signed planes.
    for (int x = 0; x < win.w; ++x)
      for (int c = 0; c < 3; ++c) p.rowPtr(c, y)[x] = static_cast<int16_t>(std::min<int>(s[3 * x + c], 32767));
  }
}

// Only `r` (window pixels: the ROI) is written back. The margin is read for
// the filters' reach but never written, since the three-plane shrinkage
// leaves its frame at 0 and the colour round trip and the chroma step
// change it.
void writeWindow(const Window<uint8_t>& win, const Rect& r, bool yuv, bool writeYuv, const PlanarImage<int16_t>& p) {
  // Each sample is clamped to 8 bits before the inverse colour transform; with writeYuv the
  // clamped YUV planes are stored as they are.
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint8_t* d = win.row(y) + 3 * r.x;
    const int16_t* s[3] = {p.rowPtr(0, y), p.rowPtr(1, y), p.rowPtr(2, y)};
    for (int x = r.x; x < r.x + r.width; ++x, d += 3) {
      uint8_t v[3];
      for (int c = 0; c < 3; ++c) v[c] = vpp::bt601::clamp8(s[c][x]);
      if (yuv && !writeYuv) {
        vpp::yuvToRgbPixel_8u(v[0], v[1], v[2], d[0], d[1], d[2], vpp::kYuvInverseRaised);
      } else {
        for (int c = 0; c < 3; ++c) d[c] = v[c];
      }
    }
  }
}

void writeWindow(const Window<uint16_t>& win, const Rect& r, bool yuv, bool writeYuv, PlanarImage<int16_t>& p) {
  if (yuv && !writeYuv) {
    // The scratch covers the whole window, but only r is converted and copied back into the tile.
    Image<uint16_t, 3> rgb(win.w, win.h);
    static_cast<void>(yuv2Rgb_16s16u_P3C3(&p, &rgb, r));
    for (int y = r.y; y < r.y + r.height; ++y)
      std::copy(rgb.rowPtr(y) + 3 * r.x, rgb.rowPtr(y) + 3 * (r.x + r.width), win.row(y) + 3 * r.x);
    return;
  }
  // Only when writing 16-bit YUV are planes 1 and 2 raised by 16384 before the clamp to 0..32767;
  // luma and RGB samples get no offset.
  const int offset = yuv ? 16384 : 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint16_t* d = win.row(y);
    for (int x = r.x; x < r.x + r.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = p.rowPtr(c, y)[x] + (c > 0 ? offset : 0);
        d[3 * x + c] = static_cast<uint16_t>(std::clamp(v, 0, 32767));
      }
  }
}

// Bundles the driver's parameters so both entry points and the field path hand one object down.
struct Args {
  int medianMode;
  const float* yRadius;
  float yThreshold, ySharpness, lineAccent, yFloor;
  int orientations, ycMode;
  const float* cRadius;
  float cSharpness, cThreshold, cFloor, chromaGain, edgeGain;
  int directional;
  const float* bandWeights;
};

// Y, U, V or R, G, B planes processed in place; returns the shrinkage's result.
[[nodiscard]] int processPlanes(PlanarImage<int16_t>& p, bool yuv, bool is8, const Args& a) {
  const int w = p.width, h = p.height;
  // In single precision: a gain of 1.1 (as a float a hair above the double
  // 1.1) must run no edge pass.
  const bool edgeOn = a.edgeGain > 1.1f;
  // One scratch plane serves three uses: the luma copy for shrinkage, the chroma working plane,
  // and the sharpened output of each RGB plane.
  Image<int16_t> work(w, h);
  std::optional<PlaneEdgeSharpener> edge;
  // Built only when the edge pass runs, sized to the window, so its float buffers exist only then.
  if (edgeOn) edge.emplace(a.yRadius, a.edgeGain, w, h);
  int result = 0;
  if (yuv) {
    // Luma is copied out because shrinkPlane_16s and the sharpener work on an Image, then copied
    // back into plane 0.
    for (int y = 0; y < h; ++y) std::copy(p.rowPtr(0, y), p.rowPtr(0, y) + w, work.rowPtr(y));
    const PlaneShrink luma{a.medianMode, a.yRadius,      a.yThreshold,  a.ySharpness, a.lineAccent,
                           a.yFloor,     a.orientations, a.directional, a.bandWeights};
    result = shrinkPlane_16s(work, luma);
    // The sharpener reads the shrunk luma and writes over it in work, which apply allows.
    if (edgeOn) edge->apply(work.data, work.step, work);
    for (int y = 0; y < h; ++y) std::copy(work.rowPtr(y), work.rowPtr(y) + w, p.rowPtr(0, y));

    const double g = a.chromaGain;
    // The chroma pass runs only if either chroma sigma exceeds 0.51 or the gain is off 1 by more
    // than 1e-6; otherwise U and V stay as read.
    if (static_cast<double>(a.cRadius[0]) > 0.51 || static_cast<double>(a.cRadius[1]) > 0.51 ||
        std::fabs(g - 1.0) > 1e-6) {
      // Scaling needs the gain off 1 by more than 0.001; a gain between 1e-6 and 0.001 away still
      // runs the detail filter, unscaled.
      const bool scale = std::fabs(g - 1.0) > 0.001;
      // Saturated (NaN to 0; `scale` is false for NaN anyway): a gain beyond
      // the int range acts as the largest one, which already saturates every
      // non-zero sample.
      const int mul = vpp::saturate<int>(std::trunc(4.0 * g));
      // 8-bit chroma is moved from around 128 to around 0 for the detail filter and moved back
      // afterwards; 16-bit chroma takes no offset.
      const int off = is8 ? 128 : 0;
      for (int c = 1; c < 3; ++c) {
        for (int y = 0; y < h; ++y) {
          const int16_t* s = p.rowPtr(c, y);
          int16_t* d = work.rowPtr(y);
          for (int x = 0; x < w; ++x) {
            int v = sat16(s[x] - off);
            if (scale) {
              const long q = static_cast<long>(v) * mul;
              // Divides q by 4, rounding to nearest with ties to even, after the product is
              // clamped: q = 6 gives (6+1+1)>>2 = 2, q = 10 gives (10+1+0)>>2 = 2, q = -6 gives
              // (-6+1+0)>>2 = -2.
              v = sat16(static_cast<int>(std::clamp((q + 1 + ((q >> 2) & 1)) >> 2, -32768L, 32767L)));
            }
            d[x] = static_cast<int16_t>(v);
          }
        }
        // Its result is not checked; whatever work then holds gets the offset back and is
        // saturated into the plane.
        static_cast<void>(enhanceDetail_16s(work, a.cRadius, a.cSharpness, a.cThreshold, a.cFloor));
        for (int y = 0; y < h; ++y) {
          const int16_t* s = work.rowPtr(y);
          int16_t* d = p.rowPtr(c, y);
          for (int x = 0; x < w; ++x) d[x] = sat16(s[x] + off);
        }
      }
    }
    // Only the luma shrinkage decides the result; the chroma pass does not change it.
    return result;
  }
  // RGB planes are shrunk jointly, with the luma threshold and a gain of 3 on each plane.
  const float thr[3] = {a.yThreshold, a.yThreshold, a.yThreshold};
  const float gain[3] = {3.0f, 3.0f, 3.0f};
  result = a.directional != 0 ? dirBandShrinkW_16sP3(p, a.yRadius, a.medianMode, thr, gain, a.ySharpness,
                                                     a.lineAccent, a.bandWeights, a.yFloor, a.orientations)
                              : dirBandShrink_16sP3(p, a.yRadius, a.medianMode, thr, gain, a.ySharpness, a.yFloor,
                                                    a.orientations);
  if (edgeOn)
    for (int c = 0; c < 3; ++c) {
      // Each plane goes through work, since the sharpener writes into an Image of its size.
      edge->apply(p.plane(c), p.step, work);
      for (int y = 0; y < h; ++y) std::copy(work.rowPtr(y), work.rowPtr(y) + w, p.rowPtr(c, y));
    }
  return result;
}

// keepTop: rows at the top of the ROI that are filtered but not written.
template <class T>
[[nodiscard]] int planes(void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, const Args& a,
                         int keepTop = 0) {
  // Returns 0 with the tile untouched for a negative ROI size or an ROI within kMargin of any tile
  // edge; the 64-bit subtraction keeps large sizes from overflowing.
  if (roiW < 0 || roiH < 0 || roiX < kMargin || roiY < kMargin ||
      static_cast<int64_t>(width) - roiX - roiW < kMargin || static_cast<int64_t>(height) - roiY - roiH < kMargin)
    return 0;
  // The origin is the margin corner of the ROI: roiX = roiY = 8 puts it at the tile's first
  // sample.
  const Window<T> win{static_cast<T*>(tile) + 3 * (static_cast<int64_t>(roiY - kMargin) * width + (roiX - kMargin)),
                      3 * static_cast<int64_t>(width), roiW + 2 * kMargin, roiH + 2 * kMargin};
  // Bit 1 selects YUV planes, bit 2 writes them without the inverse transform, and bit 4 runs the
  // filters; without bit 4 the ROI still takes the colour round trip and clamping, and the result
  // is 0.
  const bool yuv = (a.ycMode & 1) != 0;
  PlanarImage<int16_t> p(win.w, win.h);
  readWindow(win, yuv, p);
  int result = 0;
  if ((a.ycMode & 4) != 0) result = processPlanes(p, yuv, sizeof(T) == 1, a);
  // In window coordinates; keepTop rows are dropped from its top, and the height never goes below
  // zero.
  const Rect written{kMargin, kMargin + keepTop, roiW, std::max(roiH - keepTop, 0)};
  writeWindow(win, written, yuv, (a.ycMode & 2) != 0, p);
  return result;
}

Args argsOf(int medianMode, const float* yRadius, float yThreshold, float ySharpness, float lineAccent, float yFloor,
            int orientations, int ycMode, const float* cRadius, float cSharpness, float cThreshold, float cFloor,
            float chromaGain, float edgeGain, int directional, const float* bandWeights) {
  return {medianMode, yRadius, yThreshold, ySharpness, lineAccent, yFloor,    orientations, ycMode,
          cRadius,    cSharpness, cThreshold, cFloor,   chromaGain, edgeGain, directional,  bandWeights};
}

template <class T>
[[nodiscard]] int fields(void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, const Args& a) {
  const int half = height / 2;
  // A tile with zero width or fewer than two rows returns 1 and is not filtered.
  if (width < 1 || half < 1) return 1;
  // The field routines want rows packed without padding: one image row.
  const int64_t samples = 3 * static_cast<int64_t>(width) * half;
  // The packed field must be addressable as one int-wide row; a larger one throws as an allocation
  // failure would.
  if (samples > INT32_MAX) throw MemoryException();
  Image<T> packed(static_cast<int>(samples), 1);
  T* field = packed.data;
  for (int parity = 0; parity < 2; ++parity) {
    if constexpr (sizeof(T) == 1) {
      getField_8uC3(parity, static_cast<const unsigned char*>(tile), width, height, field);
    } else {
      getField_16uC3(parity, static_cast<const uint16_t*>(tile), width, height, field);
    }
    // With an odd roiY, field 0's halved ROI begins one frame row above the
    // caller's: that row is filtered for its neighbours but keeps its value.
    const int keepTop = parity == 0 && roiY % 2 != 0 ? 1 : 0;
    // The ROI is halved per field, e.g. roiY = 9 gives field row 4. A refusal from planes is
    // ignored: the field is still put back and the call still returns 1.
    static_cast<void>(planes<T>(field, width, half, roiX, roiY / 2, roiW, roiH / 2, a, keepTop));
    if constexpr (sizeof(T) == 1) {
      putField_8uC3(parity, static_cast<unsigned char*>(tile), width, height, field);
    } else {
      putField_16uC3(parity, static_cast<uint16_t*>(tile), width, height, field);
    }
  }
  return 1;
}

[[nodiscard]] bool pointersGiven(const void* tile, const float* yRadius, const float* cRadius,
                                 const float* bandWeights) {
  // Every pointer the driver dereferences must be non-null; the parameter values themselves are
  // not checked here.
  return tile != nullptr && yRadius != nullptr && cRadius != nullptr && bandWeights != nullptr;
}

}  // namespace

// is16 picks 16-bit or 8-bit samples. The result is that of planes: 0 on a refusal or when bit 4
// of ycMode is clear, else the shrinkage's result.
int wldnPlanes_16s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH,
                   int medianMode, const float* yRadius, float yThreshold, float ySharpness, float lineAccent,
                   float yFloor, int orientations, int ycMode, const float* cRadius, float cSharpness,
                   float cThreshold, float cFloor, float chromaGain, float edgeGain, int directional,
                   const float* bandWeights) {
  if (!pointersGiven(tile, yRadius, cRadius, bandWeights)) return 0;
  const Args a = argsOf(medianMode, yRadius, yThreshold, ySharpness, lineAccent, yFloor, orientations, ycMode,
                        cRadius, cSharpness, cThreshold, cFloor, chromaGain, edgeGain, directional, bandWeights);
  return is16 != 0 ? planes<uint16_t>(tile, width, height, roiX, roiY, roiW, roiH, a)
                   : planes<uint8_t>(tile, width, height, roiX, roiY, roiW, roiH, a);
}

int wldnRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, int medianMode,
               const float* yRadius, float yThreshold, float ySharpness, float lineAccent, float yFloor,
               int orientations, int ycMode, const float* cRadius, float cSharpness, float cThreshold, float cFloor,
               float chromaGain, float edgeGain, int interlaced, int directional, const float* bandWeights) {
  // Progressive tiles go to the plain driver, which does its own null check.
  if (interlaced == 0)
    return wldnPlanes_16s(is16, tile, width, height, roiX, roiY, roiW, roiH, medianMode, yRadius, yThreshold,
                          ySharpness, lineAccent, yFloor, orientations, ycMode, cRadius, cSharpness, cThreshold,
                          cFloor, chromaGain, edgeGain, directional, bandWeights);
  // Interlaced tiles are checked here, because fields does not check pointers; after that each
  // field is filtered on its own and the result is 1.
  if (!pointersGiven(tile, yRadius, cRadius, bandWeights)) return 0;
  const Args a = argsOf(medianMode, yRadius, yThreshold, ySharpness, lineAccent, yFloor, orientations, ycMode,
                        cRadius, cSharpness, cThreshold, cFloor, chromaGain, edgeGain, directional, bandWeights);
  return is16 != 0 ? fields<uint16_t>(tile, width, height, roiX, roiY, roiW, roiH, a)
                   : fields<uint8_t>(tile, width, height, roiX, roiY, roiW, roiH, a);
}
