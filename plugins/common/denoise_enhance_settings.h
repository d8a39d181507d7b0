// The settings of the nine-frame denoise-and-enhance filter, one set of rules
// for both plug-in families: the After Effects effect "Revuruz & Erezeza*"
// and the FxPlug filter FCTempFilt_v5. Both hand the core's
// kxSRFilt_NFrames_YC the current frame with four neighbours on each side,
// tile by tile, and fall back to a purely spatial filter (nine copies of the
// current frame, balance 0) where the neighbours are missing or unwanted.
//
//   const bool spatial = denoiseEnhanceSpatialOnly(t, step, total, balanceBelowTemporalMinimum(b));
//   for (int k : kNeighbourOrder) fetch frame t + k * step into entry nineFrameIndex(k);
//   if (!nineFramesFit(shapes)) refuse;
//   const DenoiseEnhanceTiles tiles = denoiseEnhanceTiles(extentW, extentH);
//   const DenoiseEnhanceValues v = denoiseEnhanceValues(p, spatial);
#pragma once

#include <cstdint>

inline constexpr int kNineFrames = 9;
// The rendered frame's entry in the frame table; entry 4 + k holds frame t + k steps.
inline constexpr int kNineFrameCentre = 4;
inline constexpr int kNineFrameReach = 4;

// The order in which the neighbours are fetched: nearest first, the earlier
// before the later at each distance (a refused fetch then costs the least).
inline constexpr int kNeighbourOrder[2 * kNineFrameReach] = {-1, 1, -2, 2, -3, 3, -4, 4};

// The frame-table entry of the frame `offset` steps from the rendered one.
constexpr int nineFrameIndex(int offset) { return kNineFrameCentre + offset; }

// The share of the neighbours below which the filter runs spatially only: the
// core takes no temporal candidates up to this balance, so fetching the
// neighbours would be wasted.
inline constexpr double kMinTemporalBalance = 0.05;
// The same limit on a 16.16 slider: 0.05 as a host stores it when typed
// (3276.8 toward zero), so that a balance set to 0.05 keeps its neighbours.
inline constexpr int32_t kMinTemporalBalanceFixed = 3276;

constexpr bool balanceBelowTemporalMinimum(double balance) { return balance < kMinTemporalBalance; }
constexpr bool fixedBalanceBelowTemporalMinimum(int32_t balance) { return balance < kMinTemporalBalanceFixed; }

// Spatial only when a neighbour lies outside the clip (the first four frames:
// t - 4s < 0; the last five: t + 4s beyond the clip's last step, total - s)
// or when the balance asks for too little of them. Times in any one unit
// (After Effects' host time with its frame step s; FxPlug frames with step
// 1), in 64 bits so that t + 4s cannot wrap round.
constexpr bool denoiseEnhanceSpatialOnly(int64_t time, int64_t step, int64_t total, bool balanceTooLow) {
  return time - kNineFrameReach * step < 0 || time + kNineFrameReach * step > total - step || balanceTooLow;
}

// The time of the frame `offset` steps from `time`.
constexpr int64_t neighbourTime(int64_t time, int offset, int64_t step) { return time + offset * step; }

// What the core is told of one frame.
struct NineFrameShape {
  int width;
  int height;
  int rowBytes;
};

// Whether the nine frames can go to the core: it reads every frame at the
// rendered frame's size, so each neighbour must be that size; and the outer
// two must share its row pitch (a neighbour with another pitch is the sign of
// an effect before this one on the layer, whose frames the host renders at
// their own size).
constexpr bool nineFramesFit(const NineFrameShape (&frames)[kNineFrames]) {
  const NineFrameShape& c = frames[kNineFrameCentre];
  for (const NineFrameShape& f : frames)
    if (f.width != c.width || f.height != c.height) return false;
  return frames[0].rowBytes == c.rowBytes && frames[kNineFrames - 1].rowBytes == c.rowBytes;
}

// The tiles: about 96 x 96 pixels, without overlap (the core reads its own
// margin from the whole frames). cols x rows is the progress total.
struct DenoiseEnhanceTiles {
  int cols;
  int rows;
  int blockW;
  int blockH;
  friend constexpr bool operator==(const DenoiseEnhanceTiles&, const DenoiseEnhanceTiles&) = default;
};

inline constexpr int kDenoiseEnhanceTile = 96;

// For an extent of W x H: a block is one pixel wider than the extent's share
// per column (W / cols + 1), so cols blocks cover it, but never wider than
// the extent; the sizes are rounded up to even numbers (the tiling every
// render has used; the core clips a tile that reaches past the frame).
constexpr DenoiseEnhanceTiles denoiseEnhanceTiles(int width, int height) {
  const int cols = width / kDenoiseEnhanceTile > 1 ? width / kDenoiseEnhanceTile : 1;
  const int rows = height / kDenoiseEnhanceTile > 1 ? height / kDenoiseEnhanceTile : 1;
  int blockW = width / cols + 1 < width ? width / cols + 1 : width;
  int blockH = height / rows + 1 < height ? height / rows + 1 : height;
  blockW += blockW & 1;
  blockH += blockH & 1;
  return {cols, rows, blockW, blockH};
}

// The parameters as real numbers.
struct DenoiseEnhanceParams {
  float threshold = 6;
  float sharpness = 1.5f;
  float strength = 2;  // "Filtering Strength"
  float balance = 0.625f;
  float pixelWeight = 0.08f;  // "Original Pixel Weight"
  float chromaWeight = 1;
  bool deep = false;  // 16-bit samples 0..32767
};

// What the core is given.
struct DenoiseEnhanceValues {
  int mode;  // 1 for 16-bit frames (which the core passes through), 0 for 8-bit ones
  float threshold;
  float sharpness;
  float pixelWeight;
  float chromaWeight;
  int strength[2];
  float balance;
};

// Threshold and sharpness are set on the 8-bit scale; 16-bit samples run 128
// times as far.
inline constexpr float kDenoiseEnhanceDeepScale = 128.0f;

constexpr DenoiseEnhanceValues denoiseEnhanceValues(const DenoiseEnhanceParams& p, bool spatialOnly) {
  const float scale = p.deep ? kDenoiseEnhanceDeepScale : 1.0f;
  // The strength is the number of spatial and of temporal candidates the
  // core keeps per pixel: whole ones, toward zero. The original pixel's
  // weight falls as the strength rises: the setting over n + 1.
  const int n = static_cast<int>(p.strength);
  return {p.deep ? 1 : 0,
          p.threshold * scale,
          p.sharpness * scale,
          p.pixelWeight / static_cast<float>(n + 1),
          p.chromaWeight,
          {n, n},
          spatialOnly ? 0.0f : p.balance};
}
