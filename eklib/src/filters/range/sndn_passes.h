// The pass sequence both cleaning drivers run (sndn.h), over the range
// filters of their sample type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/range/range_filter.h"
#include "filters/range/sndn.h"
#include "image/core/image.h"
#include "image/core/planes.h"

namespace sndn_passes {

template <class T>
void copyPlaneRows(Plane<const T> src, Plane<T> dst, int w, int h) {
  for (int y = 0; y < h; ++y) std::copy(src.rowPtr(y), src.rowPtr(y) + w, dst.rowPtr(y));
}

template <class T>
void copyPlanes(const PlanarImage<T>& src, PlanarImage<T>& dst) {
  for (int p = 0; p < 3; ++p) copyPlaneRows(planeOf(src, p), planeOf(dst, p), src.width, src.height);
}

struct Settings {
  int roi[4];
  const float* thresholds;
  const float* radii;
  int iterations;
  int includeCentre;  // of the pre-pass and the multi-frame pass
  bool yuv;
};

// The three passes on `result`, which starts as a copy of tile `current`'s
// planes. The tile planes are released after the multi-frame pass. The
// kernels' answers are not needed: a rejected rectangle leaves the pass out.
template <class T>
void run(std::vector<PlanarImage<T>>& planes, int current, PlanarImage<T>& result, const Settings& s) {
  const int w = result.width, h = result.height;
  copyPlanes(planes[current], result);

  // A pass refused for a rectangle nearer an edge than its radius leaves the
  // samples as they are, and the tile keeps them: the passes' answers change
  // nothing here.
  float weights[7] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  if (!s.yuv) {
    PlanarImage<T>* one[1] = {&planes[current]};
    sameEitherWay(mfRangeFilterP3<T>(one, 1, &result, s.roi, s.thresholds, s.radii, weights, s.includeCentre));
  } else {
    Image<T> ref(w, h), luma(w, h);
    copyPlaneRows(planeOf(std::as_const(result), 0), planeOf(ref, 0), w, h);
    copyPlaneRows(planeOf(std::as_const(result), 0), planeOf(luma, 0), w, h);
    Image<T>* one[1] = {&ref};
    sameEitherWay(mfRangeFilterC1<T>(one, 1, &luma, s.roi, s.thresholds[0], s.radii[0], weights, s.includeCentre));
    copyPlaneRows(planeOf(std::as_const(luma), 0), planeOf(result, 0), w, h);
  }

  cleaningFrameWeights(current, weights);
  const float passThresholds[3] = {s.thresholds[0] * 0.75f, s.thresholds[1] * 0.75f, s.thresholds[2] * 0.75f};
  const auto kernel = s.yuv ? &mfRangeFilterYC<T> : &mfRangeFilterP3<T>;
  {
    PlanarImage<T>* all[7];
    const int n = static_cast<int>(planes.size());
    for (int i = 0; i < n; ++i) all[i] = &planes[i];
    sameEitherWay(kernel(all, n, &result, s.roi, passThresholds, s.radii, weights, s.includeCentre));
  }
  planes.clear();

  if (s.iterations > 0) {
    PlanarImage<T> scratch(w, h);
    weights[0] = 1.0f;
    PlanarImage<T>* one[1] = {&scratch};
    for (int i = 0; i < s.iterations; ++i) {
      copyPlanes(result, scratch);
      sameEitherWay(kernel(one, 1, &result, s.roi, passThresholds, s.radii, weights, 1));
    }
  }
}

// The checks both drivers make after mode 0 has answered 1: 1..7 tiles,
// `current` among them, no NULL pointer, a tile size whose packed rows of
// 16-bit samples an int step can hold, no negative rectangle side.
[[nodiscard]] inline bool acceptTiles(void* const tiles[], int nFrames, int current, int width, int height, int roiW,
                                      int roiH, const float* thresholds, const float* radii) {
  if (nFrames < 1 || nFrames > 7 || current < 0 || current >= nFrames) return false;
  if (tiles == nullptr || thresholds == nullptr || radii == nullptr) return false;
  for (int i = 0; i < nFrames; ++i)
    if (tiles[i] == nullptr) return false;
  if (width < 1 || height < 1 || roiW < 0 || roiH < 0) return false;
  return static_cast<int64_t>(width) * 3 * 4 <= INT32_MAX;
}

}  // namespace sndn_passes
