#include "deblock_settings.h"

#include <cmath>

namespace {

constexpr int kOverlap = 12;       // the shifted 8x8 grids reach 7 pixels, plus a margin
constexpr int kColumnWidth = 232;  // interior width a tile aims at
constexpr int kRowHeight = 104;    // interior height a progressive tile aims at

}  // namespace

TileSpec deblockTiles(int left, int top, int width, int height, bool fields) {
  const int f = fields ? 2 : 1;
  const BlockSpan cols = blockSpan(width, kColumnWidth, kOverlap);
  const BlockSpan rows = blockSpan(height, kRowHeight * f, kOverlap * f);
  return {cols.block, rows.block, kOverlap, kOverlap * f, left, top, width, height};
}

uint8_t dejpegQualityFromFixed(int32_t suppression) {
  const int64_t percent = int64_t{100} * suppression / 65536;  // toward zero
  return static_cast<uint8_t>(100 - percent);
}

uint8_t dejpegQualityFromPercent(float percent) {
  const float s = percent / 100.0f;
  const double q = 100.0 - 100.0 * static_cast<double>(s);
  return static_cast<uint8_t>(static_cast<int>(std::trunc(q)) & 0xFF);
}

int dejpegShiftStep(bool bestQuality, bool draftRender) {
  if (draftRender) return 4;
  return bestQuality ? 1 : 2;
}
