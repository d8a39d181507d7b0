// The multi-scale and single-channel tile drivers: margin check, window
// read into 16-bit planes, the core, write-back.
#include "filters/wavelet/wldn_variants.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "filters/wavelet/mrwl_1s.h"
#include "filters/wavelet/sample_lift.h"
#include "filters/wavelet/wldn_plane.h"
#include "image/core/image_ops.h"
#include "vpp/channels.h"
#include "vpp/convert.h"
#include "vpp/copy.h"

namespace {

constexpr int kScaleMargin = 12;
constexpr int kShrinkMargin = 8;
// The multi-scale cores' reach (mrwl_1s.h: at most 22 pixels for 4 scales of
// 8 orientations): their output within it of an image edge is not the
// filtered image (the three-plane core leaves zeros along the left and right
// edges). The window is therefore widened by replicating its edge pixels,
// so that the ROI lies this far inside the core's image.
constexpr int kCoreReach = 22;
constexpr int kPad = kCoreReach - kScaleMargin;

// A rectangle of C-sample pixels of the caller's image, rows `step` bytes
// apart: the window, or the ROI inside it.
template <class S, int C>
struct Area {
  S* origin;
  int step;
  vpp::Roi roi;
};

// The window (the ROI with M pixels a side) and the ROI.
template <class S, int C>
struct Placement {
  Area<S, C> window;
  Area<S, C> roi;
};

// Nothing when the ROI lacks its margin (a negative side counts as that) or a
// row's bytes exceed an int.
template <class S, int C>
std::optional<Placement<S, C>> place(void* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                     int M) {
  if (data == nullptr || roiW < 0 || roiH < 0 || roiX < M || roiY < M) return std::nullopt;
  if (static_cast<int64_t>(width) - roiX - roiW < M || static_cast<int64_t>(height) - roiY - roiH < M)
    return std::nullopt;
  const int64_t rowBytes = static_cast<int64_t>(width) * C * static_cast<int64_t>(sizeof(S));
  if (rowBytes > INT_MAX) return std::nullopt;
  const int step = static_cast<int>(rowBytes);
  S* roiOrigin = vpp::row(static_cast<S*>(data), step, roiY) + static_cast<std::ptrdiff_t>(roiX) * C;
  S* winOrigin = vpp::row(static_cast<S*>(data), step, roiY - M) + static_cast<std::ptrdiff_t>(roiX - M) * C;
  return Placement<S, C>{{winOrigin, step, {roiW + 2 * M, roiH + 2 * M}}, {roiOrigin, step, {roiW, roiH}}};
}

// Thresholds the multi-scale cores read: `perScale` a scale for the scales
// the core runs (2, 3, or 4 for any other L).
int thresholdCount(int L, int perScale) { return perScale * (L == 2 || L == 3 ? L : 4); }

// ---- one channel ------------------------------------------------------------------------------------

// The window into the work image at (at, at): 16-bit samples copied, 8-bit
// ones lifted by 64 or widened as they are.
template <class S>
void readPlane(const Area<S, 1>& win, Image<int16_t>& work, int at, bool lifted) {
  int16_t* dst = &work.at(at, at);
  if constexpr (sizeof(S) == 2) {
    static_cast<void>(vpp::copy<int16_t, 1>(win.origin, win.step, dst, work.step, win.roi));
  } else if (lifted) {
    liftBy64(win.origin, win.step, dst, work.step, win.roi);
  } else {
    static_cast<void>(vpp::convert<uint8_t, int16_t>(win.origin, win.step, dst, work.step, win.roi));
  }
}

// The part of the work image at (x, y), dst's size, back into dst.
template <class S>
void writePlane(Image<int16_t>& work, int x, int y, const Area<S, 1>& dst, bool lifted) {
  int16_t* src = &work.at(x, y);
  if constexpr (sizeof(S) == 2) {
    static_cast<void>(vpp::copy<int16_t, 1>(src, work.step, dst.origin, dst.step, dst.roi));
  } else if (lifted) {
    lowerBy64(src, work.step, dst.origin, dst.step, dst.roi);
  } else {
    static_cast<void>(vpp::convert<int16_t, uint8_t>(src, work.step, dst.origin, dst.step, dst.roi));
  }
}

template <class S>
int scaleC1(void* data, int width, int height, int roiX, int roiY, int roiW, int roiH, int medianMode,
            const float* thr, const float* gain, const float* gHi, float gLo, int K, int L) {
  const auto at = place<S, 1>(data, width, height, roiX, roiY, roiW, roiH, kScaleMargin);
  if (!at) return 0;
  constexpr bool kLifted = sizeof(S) == 1;
  float lifted[4];
  const float* t = thr;
  if (kLifted) {
    for (int i = 0; i < thresholdCount(L, 1); ++i) lifted[i] = thr[i] * 64.0f;
    t = lifted;
  }
  Image<int16_t> work(at->window.roi.width + 2 * kPad, at->window.roi.height + 2 * kPad);
  readPlane(at->window, work, kPad, kLifted);
  replicateBorderPlane<int16_t>(work.data, work.step, work.width, work.height, kPad, kPad, kPad, kPad);
  const int result = wldn4scale_16s(work, medianMode, t, gain, gHi, gLo, K, L);
  writePlane(work, kCoreReach, kCoreReach, at->roi, kLifted);
  return result;
}

template <class S>
int shrinkC1(void* data, int width, int height, int roiX, int roiY, int roiW, int roiH, const PlaneShrink& s,
             float edgeGain) {
  const auto at = place<S, 1>(data, width, height, roiX, roiY, roiW, roiH, kShrinkMargin);
  if (!at) return 0;
  const vpp::Roi size = at->window.roi;
  Image<int16_t> work(size.width, size.height);
  // The double compare: a float 1.1 (a hair above the double) sharpens.
  std::optional<PlaneEdgeSharpener> edge;
  if (static_cast<double>(edgeGain) > 1.1) edge.emplace(s.radius, edgeGain, size.width, size.height);
  readPlane(at->window, work, 0, false);
  const int result = shrinkPlane_16s(work, s);
  if (edge) edge->apply(work.data, work.step, work);
  writePlane(work, 0, 0, at->window, false);
  return result;
}

// ---- packed RGB ---------------------------------------------------------------------------------------

template <class S>
int scaleRGB(void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, int medianMode,
             const float* thr, const float* gain, const float* gHi, float gLo, int K, int L) {
  const auto at = place<S, 3>(tile, width, height, roiX, roiY, roiW, roiH, kScaleMargin);
  if (!at) return 0;
  const vpp::Roi size = at->window.roi;
  PlanarImage<int16_t> planes(size.width + 2 * kPad, size.height + 2 * kPad);
  int16_t* const p[3] = {&planes.rowPtr(0, kPad)[kPad], &planes.rowPtr(1, kPad)[kPad], &planes.rowPtr(2, kPad)[kPad]};
  float lifted[12];
  const float* t = thr;
  if constexpr (sizeof(S) == 2) {
    static_cast<void>(vpp::copyCnP3<int16_t, 3>(at->window.origin, at->window.step, p, planes.step, size));
  } else {
    PlanarImage<uint8_t> bytes(size.width, size.height);
    uint8_t* const b[3] = {bytes.p0, bytes.p1, bytes.p2};
    static_cast<void>(vpp::copyCnP3<uint8_t, 3>(at->window.origin, at->window.step, b, bytes.step, size));
    for (int c = 0; c < 3; ++c) liftBy64(b[c], bytes.step, p[c], planes.step, size);
    for (int i = 0; i < thresholdCount(L, 3); ++i) lifted[i] = thr[i] * 64.0f;
    t = lifted;
  }
  replicateBorder_16sP3(&planes, kPad, kPad, kPad, kPad);

  const int result = wldn4scale_16sP3(planes, medianMode, t, gain, gHi, gLo, K, L);

  const vpp::Roi roi = at->roi.roi;
  int16_t* const q[3] = {&planes.rowPtr(0, kCoreReach)[kCoreReach], &planes.rowPtr(1, kCoreReach)[kCoreReach],
                         &planes.rowPtr(2, kCoreReach)[kCoreReach]};
  if constexpr (sizeof(S) == 2) {
    static_cast<void>(vpp::copyP3Cn<int16_t, 3>(q, planes.step, at->roi.origin, at->roi.step, roi));
  } else {
    PlanarImage<uint8_t> bytes(roi.width, roi.height);
    uint8_t* const b[3] = {bytes.p0, bytes.p1, bytes.p2};
    for (int c = 0; c < 3; ++c) lowerBy64(q[c], planes.step, b[c], bytes.step, roi);
    static_cast<void>(vpp::copyP3Cn<uint8_t, 3>(b, bytes.step, at->roi.origin, at->roi.step, roi));
  }
  return result;
}

bool coreArgs(const float* thr, const float* gain, const float* gHi) {
  return thr != nullptr && gain != nullptr && gHi != nullptr;
}

}  // namespace

int wldn4scaleRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH,
                     int medianMode, const float thr[12], const float* gain, const float* gHi, float gLo, int K,
                     int L) {
  if (!coreArgs(thr, gain, gHi)) return 0;
  return is16 != 0 ? scaleRGB<int16_t>(tile, width, height, roiX, roiY, roiW, roiH, medianMode, thr, gain, gHi, gLo,
                                       K, L)
                   : scaleRGB<uint8_t>(tile, width, height, roiX, roiY, roiW, roiH, medianMode, thr, gain, gHi, gLo,
                                       K, L);
}

int wldn4scaleC1_1s(int is16, void* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                    int medianMode, const float thr[4], const float* gain, const float* gHi, float gLo, int K,
                    int L) {
  if (!coreArgs(thr, gain, gHi)) return 0;
  return is16 != 0 ? scaleC1<int16_t>(data, width, height, roiX, roiY, roiW, roiH, medianMode, thr, gain, gHi, gLo, K,
                                      L)
                   : scaleC1<uint8_t>(data, width, height, roiX, roiY, roiW, roiH, medianMode, thr, gain, gHi, gLo, K,
                                      L);
}

int wldnC1_1s(int is16, void* data, int width, int height, int roiX, int roiY, int roiW, int roiH, int medianMode,
              const float radius[2], float thr, float sharpness, float lineAccent, float gLo, int K, float edgeGain,
              int directional, const float bandWeights[8]) {
  if (radius == nullptr || (directional != 0 && bandWeights == nullptr)) return 0;
  const PlaneShrink s{medianMode, radius, thr, sharpness, lineAccent, gLo, K, directional, bandWeights};
  return is16 != 0 ? shrinkC1<int16_t>(data, width, height, roiX, roiY, roiW, roiH, s, edgeGain)
                   : shrinkC1<uint8_t>(data, width, height, roiX, roiY, roiW, roiH, s, edgeGain);
}
