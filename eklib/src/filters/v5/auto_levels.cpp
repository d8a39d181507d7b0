// The levels stretch of a YCbCr frame from its histogram tails.
#include <algorithm>
#include <cstdint>

#include "filters/v5/srdizoom.h"
#include "vpp/core.h"

namespace {

constexpr int kBorder = 8, kSmallSide = 32;
constexpr double kTail = 0.005;  // the share of samples cut at either end
constexpr int kTailBins = 50;    // searched at most; past them low 49, high 206
constexpr int kUnit = 128;       // the multiplier that leaves a channel unchanged
constexpr int kMaxMultiplier = 255;
constexpr int kNeutralChroma = 127;
constexpr float kStretchOff = 0.01f;

struct Span {
  int lo, hi;
};
Span histogramSpan(int side) { return side > kSmallSide ? Span{kBorder, side - kBorder} : Span{0, side}; }

int lowTail(const uint64_t (&h)[256], double limit) {
  uint64_t running = 0;
  for (int v = 0; v < kTailBins; ++v)
    if (static_cast<double>(running += h[v]) > limit) return v;
  return kTailBins - 1;
}

int highTail(const uint64_t (&h)[256], double limit) {
  uint64_t running = 0;
  for (int v = 255; v > 255 - kTailBins; --v)
    if (static_cast<double>(running += h[v]) > limit) return v;
  return 256 - kTailBins;
}

// 32640 / denominator truncated, at most 255: a wider quotient would not
// fit the byte the multiplication takes (and a stretch that leaves no range
// at all takes the largest gain too).
int multiplierOf(float denominator) {
  if (!(denominator > 0.0f)) return kMaxMultiplier;
  const float q = 32640.0f / denominator;
  return q >= static_cast<float>(kMaxMultiplier) ? kMaxMultiplier : std::max(0, static_cast<int>(q));
}

}  // namespace

LevelsStretch levelsStretch_v5(const uint64_t (&hist)[3][256], float lumaStretch, float chromaStretch) {
  int low[3], high[3];
  for (int c = 0; c < 3; ++c) {
    uint64_t total = 0;
    for (uint64_t n : hist[c]) total += n;
    const double limit = kTail * static_cast<double>(total);
    low[c] = lowTail(hist[c], limit);
    high[c] = highTail(hist[c], limit);
  }
  LevelsStretch ls{{0, 0, 0}, {kUnit, kUnit, kUnit}};
  if (lumaStretch > kStretchOff) {
    const float L = lumaStretch;
    ls.subtrahend[0] = static_cast<int>(static_cast<float>(low[0]) * L);
    ls.multiplier[0] =
        multiplierOf(255.0f - static_cast<float>(255 - high[0]) * L - static_cast<float>(low[0]) * L);
  }
  if (chromaStretch > kStretchOff) {
    const float K = chromaStretch;
    const int d = std::min({low[1], low[2], 255 - high[1], 255 - high[2]});
    const int s = static_cast<int>(static_cast<float>(d) * K);
    const int m = multiplierOf(255.0f - 2.0f * static_cast<float>(d) * K);
    // Nudged by one so that the neutral value lands as near 127 as it can.
    const int t = ((kNeutralChroma - s) * m) / kUnit;
    const int sub = std::max(0, t < kNeutralChroma ? s - 1 : (t > kNeutralChroma ? s + 1 : s));
    ls.subtrahend[1] = ls.subtrahend[2] = sub;
    ls.multiplier[1] = ls.multiplier[2] = m;
  }
  return ls;
}

int autoLevels_v5(uint8_t* img, int step, int width, int height, float lumaStretch, float chromaStretch) {
  if (img == nullptr || width < 1 || height < 1) return 0;
  uint64_t hist[3][256] = {};
  const Span xs = histogramSpan(width), ys = histogramSpan(height);
  for (int y = ys.lo; y < ys.hi; ++y) {
    const uint8_t* r = vpp::row(img, step, y);
    for (int x = xs.lo; x < xs.hi; ++x)
      for (int c = 0; c < 3; ++c) ++hist[c][r[4 * x + c]];
  }
  const LevelsStretch ls = levelsStretch_v5(hist, lumaStretch, chromaStretch);

  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      table[c][v] = vpp::scaleRound<uint8_t>(int64_t(std::max(v - ls.subtrahend[c], 0)) * ls.multiplier[c], 7);
  for (int y = 0; y < height; ++y) {
    uint8_t* r = vpp::row(img, step, y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) r[4 * x + c] = table[c][r[4 * x + c]];
  }
  return 1;
}
