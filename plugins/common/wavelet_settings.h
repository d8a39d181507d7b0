// The joint wavelet denoiser as both plug-in families drive it: the three
// arrays mrwldn4scale_ARGBJointly takes (per-scale and per-channel
// thresholds, threshold hardness, per-scale sharpening gains), the
// suppression floor, and the grid of tiles it runs on. Pure functions of the
// controls.
#pragma once

#include <array>

#include "tile_walk.h"

// Three wavelet scales are filtered; the arrays are sized for four, the
// fourth (the residual) left at 0.
inline constexpr int kWaveletScales = 3;
inline constexpr int kWaveletOrientations = 4;

// The controls as single-precision values. Scales are ordered coarse to fine
// (radius 4.5, 2.2, 1.0); channels R, G, B.
struct WaveletControls {
  float noiseThreshold;
  float sharpness;
  float maxSuppression;
  float hardness;
  std::array<float, 3> scaleThreshold;  // "Threshold Adj." per scale
  std::array<float, 3> scaleSharpness;  // "Sharp Adj." per scale, added to the sharpness
  std::array<float, 3> channelThreshold;
};

// How the per-entry products are rounded, which differs between the two
// families; the defaults are the After Effects effect's.
struct WaveletRounding {
  // Threshold of scale s, channel c: scale x (channel x v) when true,
  // (scale x channel) x v when false.
  bool channelBeforeScale = true;
  // Finest gain: ((S + adj) - 1) + 1 when true, as the coarser gains are
  // formed; S + adj when false.
  bool finestGainThroughOffset = true;
};

struct WaveletArrays {
  std::array<float, 12> thresholds;  // 3 x scale + channel
  std::array<float, 12> hardness;
  std::array<float, 4> gains;
  float suppression;  // the floor of the band gain: 1 - the maximum suppression
};

// v = noise threshold / 16, scaled by 128 for 16-bit samples (0..32768 span
// 128 times the 8-bit range); the threshold of scale s is v x 2^s, times the
// scale's and the channel's adjustments (the residual's is 0). Hardness
// (1.000001 - h) x 6 stays above 0 at h = 1. Of the sharpening S + adj - 1
// of each scale the coarsest gain takes a quarter, the middle one half and
// the finest all; a negative gain is 0.
WaveletArrays waveletArrays(const WaveletControls& c, bool is16, WaveletRounding rounding = {});

// The grid over the region width x height at (left, top): tiles of about
// 320 x 240 pixels without overlap (the denoiser reads its own margin), at
// least two columns, sizes rounded up to even. The last column and row may
// reach past the region.
GridSpec waveletGrid(int left, int top, int width, int height);
