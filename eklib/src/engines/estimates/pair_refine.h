// Edge-directed refinement of a half-pixel phase image from symmetric pixel
// pairs, and the clamping of half-pixel samples to their full-pixel neighbours.
//
// Pair interpolation re-estimates every sample of a phase image (of a planar
// three-plane image) as a weighted mean of its current value and of the means
// of pixel pairs of the source that lie point-symmetric about the sample's
// sub-pixel position. A pair whose two pixels agree with each other and with
// the current estimate weighs much, so the result follows edges and lines
// instead of blurring across them. Plane 0 (luma) alone decides the weights;
// all three planes are averaged with them.
//
// Neighbour clamping keeps a half-pixel sample's luma within the range of its
// nearest full-pixel samples (phase (0,0)); a sample outside that range takes
// all three planes of the nearest bound.
#pragma once

#include <cstdint>

#include "engines/candidates/weight_curve.h"
#include "image/core/image.h"

// The symmetric pairs of one phase: pair k of the sample (x, y) of phase
// (px, py) joins the source pixels a = (x + dx[k], y + dy[k]) and
// b = (x + px - dx[k], y + py - dy[k]), which lie point-symmetric about
// (x + px/2, y + py/2). Offsets reach at most 4 pixels from the sample.
struct PairOffsets {
  int32_t count;
  const int32_t* dx;
  const int32_t* dy;
};

// The pairs of the four phases in the order (0,0), (1,0), (0,1), (1,1), that
// is at index px + 2 * py: 16, 15, 15 and 18 pairs. The 2x kernels take their
// spatial candidate pairs from the same tables.
extern const PairOffsets pairOffsets[4];

// The working record of a sample type: the window geometry, the weighting of
// the pass in hand and the work images, all width x height.
template <class T>
struct PairRefineWork;

// The 8-bit record: a byte weight per pair cost.
template <>
struct PairRefineWork<uint8_t> {
  int32_t originX;             // window position inside the planar images
  int32_t originY;
  float centreWeight = 0;      // weight of the estimate, 0..255 scale (set per pass)
  int32_t pairCount = 0;       // the phase's pairs (set by the interpolation)
  const int32_t* pairDx = nullptr;
  const int32_t* pairDy = nullptr;
  uint8_t weightTable[256] = {};  // byte weight per pair cost (set per pass)
  int32_t medianMode = 0;      // median applied to each pair cost (0 none, 3 square 5x5)
  int32_t width;
  int32_t height;
  PlanarImage<float> accum;    // weighted sums of the three planes
  Image<float> weightSum;      // sum of the weights
  Image<float> weight;         // scratch
  Image<uint8_t> pairCost;     // cost of the pair in hand
  Image<uint8_t> weightByte;   // scratch of the median

  // Allocates every image at width x height (none for a zero area); throws
  // MemoryException with everything released.
  PairRefineWork(int width, int height, int originX, int originY);
};
using PairRefineWork_8u = PairRefineWork<uint8_t>;

// Loads one 8-bit pass: weightTable[j] = trunc(exp(-(j/sigma)^2) * 254.999)
// (j / sigma and the exponential in double precision; 254 at j = 0),
// centreWeight = weight * 255 in single precision, and the median mode. A
// sigma of 0 or NaN gives an all-zero table.
void setByteWeights(PairRefineWork_8u& work, float weight, float sigma, int medianMode);

// The 16-bit record. Its weights follow the 13-knot curve of
// exp(-(cost/sigma)^2) loaded by setGaussWeights.
template <>
struct PairRefineWork<int16_t> {
  int32_t originX;
  int32_t originY;
  float centreWeight = 0;      // weight of the estimate, 0..1 scale
  int32_t pairCount = 0;
  const int32_t* pairDx = nullptr;
  const int32_t* pairDy = nullptr;
  int32_t levelCount = 0;      // knots of the weight curve: 13
  float levels[kGaussLevels] = {};   // knot positions in cost units
  const float* levelValues = nullptr;  // knot values (gaussLevels)
  int32_t medianMode = 0;
  int32_t width;
  int32_t height;
  PlanarImage<float> accum;
  Image<float> weightSum;
  Image<float> weight;
  Image<float> costF;
  Image<int16_t> pairCost;
  Image<int16_t> scratch;      // scratch of the median
  // The curve of the pass in hand over every cost 0..32767 (a look-up is
  // cheaper than the curve once a pass weighs more pixels than there are costs).
  Image<float> costWeights;

  PairRefineWork(int width, int height, int originX, int originY);

  // Loads one pass: knots at 0, 0.15, 0.25, 0.5, 1, 1.25, 1.5, 1.75, 2, 2.25,
  // 3, 5 times sigma (single precision) and 1e30, values gaussLevels.
  void setGaussWeights(float centreWeight, float sigma, int medianMode);
};
using PairRefineWork_16s = PairRefineWork<int16_t>;

// One name for a pass's weights: the byte table (8-bit) or the curve (16-bit).
inline void setPassWeights(PairRefineWork_8u& w, float weight, float sigma, int medianMode) {
  setByteWeights(w, weight, sigma, medianMode);
}
inline void setPassWeights(PairRefineWork_16s& w, float weight, float sigma, int medianMode) {
  w.setGaussWeights(weight, sigma, medianMode);
}

// Rewrites the three planes of `estimate` inside the record's window from the
// pairs of phase (px, py) of `source` (same size as the estimate). Returns 0
// with nothing touched for a phase other than (0,0), (1,0), (0,1), (1,1), or a
// window whose pairs would reach outside the images (it must lie 4 pixels
// inside); otherwise 1. A pixel whose weights sum to 0 (centre weight 0 and
// every pair weight 0) keeps its estimate.
template <class T>
[[nodiscard]] int pairInterpolatePhase(PairRefineWork<T>& work, const PlanarImage<T>& source, PlanarImage<T>& estimate,
                                       int px, int py);
inline constexpr auto pairInterpolatePhase_8u = &pairInterpolatePhase<uint8_t>;
inline constexpr auto pairInterpolatePhase_16s = &pairInterpolatePhase<int16_t>;

// Clamps the samples x = borderX .. W-borderX-1, y = borderY .. H-borderY-1
// of a half-pixel phase image against `reference`, the phase (0,0) image of
// the same frame: phase (1,0) between (x, y) and (x+1, y), phase (0,1) between
// (x, y) and (x, y+1), phase (1,1) between the four of (x..x+1, y..y+1). A
// sample whose luma lies above (below) all its neighbours takes all three
// planes of the largest (smallest) one. Phase (0,0) or any other value does
// nothing. Samples whose neighbours would lie outside the image are skipped.
template <class T>
void clampPhaseToNeighbours(PlanarImage<T>& phase, int px, int py, int borderX, int borderY,
                            const PlanarImage<T>& reference);
inline constexpr auto clampPhaseToNeighbours_8u = &clampPhaseToNeighbours<uint8_t>;
inline constexpr auto clampPhaseToNeighbours_16s = &clampPhaseToNeighbours<int16_t>;
