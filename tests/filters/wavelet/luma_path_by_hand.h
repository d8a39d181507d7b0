// The luma path of the per-channel wavelet drivers (the packed-RGB driver
// and the single-channel variant) done by hand on one 16-bit plane, for the
// tests that compare the drivers with the calls they are made of.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "filters/wavelet/dir_band_shrink.h"
#include "image/core/image.h"
#include "image/edge/enh_edge.h"

namespace wavelettest {

// The orientation-weighted shrinkage, or the plain one with gain 3.
struct LumaShrink {
  int medianMode;
  const float* radius;
  float thr, sharpness, lineAccent, floor;
  int K, directional;
  const float* bandWeights;
};
inline void shrinkByHand(Image<int16_t>& plane, const LumaShrink& s) {
  if (s.directional != 0)
    EXPECT_EQ(dirBandShrinkW_16s(plane, s.radius, s.medianMode, s.thr, s.sharpness, s.lineAccent, s.bandWeights,
                                 s.floor, s.K),
              1);
  else
    EXPECT_EQ(dirBandShrink_16s(plane, s.radius, s.medianMode, s.thr, 3.0f, s.sharpness, s.floor, s.K), 1);
}

// The edge pass on a w x h 16-bit plane (rows `step` bytes apart): EnhEdge
// with sigmas 0.75 radius, eps 0.05, unit scales, the gain and offset 1, its
// output rounded to nearest (ties to even) and saturated.
inline void edgePassByHand(int16_t* plane, int step, int w, int h, const float* radius, float gain) {
  EnhEdge edge(0.75f * radius[0], 0.75f * radius[1], 0.05f, 1.0, 1.0);
  edge.gain = gain;
  edge.offset = 1.0f;
  Image<float> a(w, h), b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a.rowPtr(y)[x] = ImageBlock::rowOf(plane, step, y)[x];
  EXPECT_EQ(edge.process(a, b), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ImageBlock::rowOf(plane, step, y)[x] =
          static_cast<int16_t>(std::clamp(std::nearbyint(double(b.rowPtr(y)[x])), -32768.0, 32767.0));
}

}  // namespace wavelettest
