// The luma path of the per-channel wavelet driver on one 16-bit plane:
// directional band shrinkage, plain or orientation-weighted, then optionally
// the edge sharpener. The packed-RGB driver (wldn_rgb.h) and the
// single-channel driver (wldn_variants.h) run it alike.
#pragma once

#include <cstdint>

#include "image/core/image.h"
#include "image/edge/enh_edge.h"

// Settings of the shrinkage, as dir_band_shrink.h reads them.
struct PlaneShrink {
  int medianMode;
  const float* radius;  // Gaussian sigmas of the detail split: across, down
  float threshold;
  float sharpness;      // plain: the gain ceiling; weighted: the amount
  float lineAccent;     // weighted only: the mix
  float floor;          // the lower gain limit
  int orientations;     // 4 or 8
  int directional;      // 0: dirBandShrink_16s with gain 3; else dirBandShrinkW_16s
  const float* bandWeights;  // weighted only: one per orientation
};

// The shrinkage's result (0 when it refused, the plane then untouched).
[[nodiscard]] int shrinkPlane_16s(Image<int16_t>& plane, const PlaneShrink& s);

// EnhEdge with sigmas 0.75 radius, eps 0.05, unit scales, offset 1 and the
// given gain, on float copies of 16-bit planes of one size.
class PlaneEdgeSharpener {
 public:
  PlaneEdgeSharpener(const float* radius, float gain, int width, int height);

  // The plane (rows `step` bytes apart, the sharpener's size) sharpened into
  // out, rounded to nearest with ties to even and saturated; out may hold the
  // plane itself.
  void apply(const int16_t* plane, int step, Image<int16_t>& out);

 private:
  EnhEdge edge_;
  Image<float> in_, out_;
};
