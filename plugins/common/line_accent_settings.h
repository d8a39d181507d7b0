// The single-scale wavelet sharpener (mrwldnRGB_1s) as both plug-in families
// drive it for line accent: the luma and chroma radii and thresholds, the
// band weights that suppress horizontal or vertical line structure, the
// YC mode of the preview, the overlapping tiles, and the one call per tile
// with the sharpener's fixed arguments.
#pragma once

#include <array>

#include "tile_walk.h"
#include "vidproc.h"

// The preview choices, numbered from 1 as the After Effects popup numbers
// them.
enum class LineAccentPreview { kFinalRgb = 1, kProcessedYc = 2, kOriginalYc = 3 };

// The controls as single-precision values.
struct LineAccentControls {
  float radius;
  float lineAccent;
  float sharpness;
  float noiseThreshold;
  float horSuppress;
  float verSuppress;
  float cRadius;
  float cSharpness;
  float cThreshold;
  int preview;  // a LineAccentPreview value; others work in YC without filtering
};

struct LineAccentSettings {
  std::array<float, 2> yRadius;
  float yThreshold;
  float ySharpness;
  float lineAccent;
  int mode;  // bits: 1 work in YC, 2 keep the YC result, 4 filter
  std::array<float, 2> cRadius;
  float cSharpness;
  float cThreshold;
  std::array<float, 8> bandWeights;
};

// Thresholds are noise threshold x radius in the sharpener's units: 1/16 of
// a sample step for 8-bit tiles, 16 (256 times that) for 16-bit ones. The
// chroma's second radius is the luma's. Band 0 carries vertical and band 4
// horizontal line structure; suppressing one weights it by 1 - value.
LineAccentSettings lineAccentSettings(const LineAccentControls& c, bool is16);

// The YC mode bits of a preview choice: 5 filter in YC and show RGB, 7 also
// keep YC, 3 the unfiltered YC, 1 for an unknown choice.
int lineAccentMode(int preview);

// The tiles over the region width x height at (left, top): about 112 x 112
// interior pixels with an 8-pixel margin (the sharpener's reach), blocks
// rounded up to even sizes. A region no larger than twice the margin walks
// no tile.
TileSpec lineAccentTiles(int left, int top, int width, int height);

// Sharpens the interior of the walk's current tile in place in `tile`
// (packed R, G, B, blockW x 3 samples a row); the sharpener's answer.
int sharpenLineAccentTile(decltype(&mrwldnRGB_1s) sharpen, bool is16, void* tile, int blockW, int blockH,
                          const blockIterator& walk, LineAccentSettings& s);
