#include "wavelet_settings.h"

#include <algorithm>

namespace {

constexpr float kPerThresholdUnit = 0.0625f;  // a threshold of 16 is one sample step of the 8-bit scale
constexpr float kDeepScale = 128.0f;          // 16-bit samples (0..32768) over 8-bit ones
// Single precision of 1.000001: the hardness never reaches 0.
constexpr float kHardnessCeiling = 1.000001f;
constexpr float kHardnessScale = 6.0f;  // the control's 0..1 onto the denoiser's 0..6
// Share of the sharpening each scale gets, coarse to fine.
constexpr float kGainShare[3] = {0.25f, 0.5f, 1.0f};

// Tiles of about 320 x 240: the denoiser's working planes (the tile and a
// 20-pixel margin) stay small while the margin's share of the work stays low.
constexpr int kGridColumnWidth = 320;
constexpr int kGridRowHeight = 240;

}  // namespace

WaveletArrays waveletArrays(const WaveletControls& c, bool is16, WaveletRounding rounding) {
  WaveletArrays a{};
  const float v = c.noiseThreshold * kPerThresholdUnit * (is16 ? kDeepScale : 1.0f);
  for (int s = 0; s < kWaveletScales; ++s)
    for (int ch = 0; ch < 3; ++ch) {
      float t = rounding.channelBeforeScale ? c.scaleThreshold[s] * (c.channelThreshold[ch] * v)
                                            : c.scaleThreshold[s] * c.channelThreshold[ch] * v;
      // x 2^s, exact whichever way it is written
      if (s == 1) t = t + t;
      if (s == 2) t = t * 4.0f;
      a.thresholds[3 * s + ch] = t;
    }
  a.hardness.fill((kHardnessCeiling - c.hardness) * kHardnessScale);
  for (int s = 0; s < kWaveletScales; ++s) {
    const float sharp = c.sharpness + c.scaleSharpness[s];
    float g = (sharp - 1.0f) * kGainShare[s] + 1.0f;
    if (s == 2 && !rounding.finestGainThroughOffset) g = sharp;
    a.gains[s] = std::max(g, 0.0f);
  }
  a.gains[3] = 0.0f;
  a.suppression = 1.0f - c.maxSuppression;
  return a;
}

GridSpec waveletGrid(int left, int top, int width, int height) {
  const BlockSpan cols = blockSpan(width, kGridColumnWidth, 0, 2), rows = blockSpan(height, kGridRowHeight, 0);
  return {left, top, cols.block, rows.block, cols.count, rows.count, 0};
}
