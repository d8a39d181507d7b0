// What the 8-bit and float range-weighted filters (range_filter.h) share: the
// three members' shapes, the argument check and the visited offsets.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/range/range_weights.h"
#include "filters/susan/kxsnfilter.h"
#include "image/core/image.h"

namespace range_members {

enum class Member { kC1, kP3, kYC };

template <Member M>
inline constexpr int kPlanes = M == Member::kC1 ? 1 : 3;
// Range widths and sigmas read.
template <Member M>
inline constexpr int kWidths = M == Member::kC1 ? 1 : (M == Member::kP3 ? 3 : 2);
// Weight sums: YC keeps one for luma and one for chroma.
template <Member M>
inline constexpr int kSums = M == Member::kYC ? 2 : 1;

template <class T>
[[nodiscard]] inline bool hasPixels(const Image<T>& img) {
  return img.data != nullptr;
}
template <class T>
[[nodiscard]] inline bool hasPixels(const PlanarImage<T>& img) {
  return img.p0 != nullptr;
}

// True when the call may go on: 1..7 frames, no NULL pointer, every frame of
// current's size and with pixels, a rectangle with no negative side that keeps
// r pixels from every edge of current (in 64 bits: no sum can wrap).
template <class R>
[[nodiscard]] bool accept(R* const frames[], int frameCount, const R* current, const int* roi,
                          const float* frameWeights, int r) {
  if (frameCount < 1 || frameCount > 7) return false;
  if (frames == nullptr || current == nullptr || roi == nullptr || frameWeights == nullptr) return false;
  if (!hasPixels(*current)) return false;
  for (int f = 0; f < frameCount; ++f) {
    const R* fr = frames[f];
    if (fr == nullptr || !hasPixels(*fr) || fr->width != current->width || fr->height != current->height) return false;
  }
  const int64_t x = roi[0], y = roi[1], w = roi[2], h = roi[3];
  if (w < 0 || h < 0) return false;
  return x >= r && y >= r && current->width - x - w >= r && current->height - y - h >= r;
}

template <Member M>
void spatialWeights(int d2, float fw, const float* sigma, float* w) {
  using namespace range_weights;
  if constexpr (M == Member::kP3) {
    for (int c = 0; c < 3; ++c) w[c] = spatialWeightP3(c, d2, sigma[c], fw);
  } else {
    for (int c = 0; c < kWidths<M>; ++c) w[c] = spatialWeight(d2, sigma[c], fw);
  }
}

// The front of every call: the checks, the rectangle and the visited offsets.
struct Call {
  enum Outcome { kRejected, kEmpty, kRun } outcome = kRejected;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<range_weights::Offset> offsets;
};

template <Member M, class R>
Call begin(R* const frames[], int frameCount, const R* current, const int* roi, const float* rangeWidth,
           const float* spatialSigma, const float* frameWeights, int includeCentre) {
  Call c;
  if (rangeWidth == nullptr || spatialSigma == nullptr) return c;
  const int r = radiusFromSigma(spatialSigma, kWidths<M>);
  if (!accept(frames, frameCount, current, roi, frameWeights, r)) return c;
  c.x0 = roi[0], c.y0 = roi[1], c.w = roi[2], c.h = roi[3];
  c.outcome = c.w == 0 || c.h == 0 ? Call::kEmpty : Call::kRun;
  if (c.outcome == Call::kRun)
    c.offsets = range_weights::visitedOffsets(
        frameCount, r, frameWeights, includeCentre, kWidths<M>,
        [&](int d2, float fw, float* wt) { spatialWeights<M>(d2, fw, spatialSigma, wt); });
  return c;
}

}  // namespace range_members
