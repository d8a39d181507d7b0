#include "line_accent_settings.h"

namespace {

// Thresholds are in the sharpener's units: 1/16 of a sample step for 8-bit
// tiles; 16-bit tiles take 256 times that.
constexpr float kThresholdUnit8 = 0.0625f;
constexpr float kThresholdUnit16 = 16.0f;
constexpr int kOverlap = 8;  // the sharpener's reach around the region it writes
constexpr int kTile = 112;   // interior a tile aims at, both ways

// The sharpener's fixed arguments, the same for every tile and both families.
constexpr int kMedianMode = 0;        // no median prefilter of the luma
constexpr float kLumaFloor = 0.125f;  // the least gain a luma band keeps under the threshold
constexpr int kOrientations = 8;      // eight directional bands, as many as band weights
constexpr float kChromaFloor = 0.125f;
constexpr float kChromaGain = 1.0f;  // chroma kept at its own level
constexpr float kEdgeGain = 0.0f;    // the edge sharpener stays off
constexpr int kWholeFrames = 0;      // frames, never fields
constexpr int kDirectional = 1;      // the band-weighted directional shrinkage

}  // namespace

int lineAccentMode(int preview) {
  switch (static_cast<LineAccentPreview>(preview)) {
    case LineAccentPreview::kFinalRgb:
      return 1 | 4;
    case LineAccentPreview::kProcessedYc:
      return 1 | 2 | 4;
    case LineAccentPreview::kOriginalYc:
      return 1 | 2;
  }
  return 1;
}

LineAccentSettings lineAccentSettings(const LineAccentControls& c, bool is16) {
  const float k = is16 ? kThresholdUnit16 : kThresholdUnit8;
  LineAccentSettings s{};
  s.yRadius = {c.radius, c.radius};
  s.yThreshold = (c.noiseThreshold * c.radius) * k;
  s.ySharpness = c.sharpness;
  s.lineAccent = c.lineAccent;
  s.mode = lineAccentMode(c.preview);
  s.cRadius = {c.cRadius, c.radius};
  s.cSharpness = c.cSharpness;
  s.cThreshold = (c.cThreshold * c.cRadius) * k;
  s.bandWeights.fill(1.0f);
  s.bandWeights[0] = 1.0f - c.verSuppress;
  s.bandWeights[4] = 1.0f - c.horSuppress;
  return s;
}

TileSpec lineAccentTiles(int left, int top, int width, int height) {
  const BlockSpan cols = blockSpan(width, kTile, kOverlap), rows = blockSpan(height, kTile, kOverlap);
  return {cols.block, rows.block, kOverlap, kOverlap, left, top, width, height};
}

int sharpenLineAccentTile(decltype(&mrwldnRGB_1s) sharpen, bool is16, void* tile, int blockW, int blockH,
                          const blockIterator& walk, LineAccentSettings& s) {
  return sharpen(is16 ? 1 : 0, tile, blockW, blockH, walk.overlapX, walk.overlapY, walk.curW, walk.curH, kMedianMode,
                 s.yRadius.data(), s.yThreshold, s.ySharpness, s.lineAccent, kLumaFloor, kOrientations, s.mode,
                 s.cRadius.data(), s.cSharpness, s.cThreshold, kChromaFloor, kChromaGain, kEdgeGain, kWholeFrames,
                 kDirectional, s.bandWeights.data());
}
