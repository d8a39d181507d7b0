#include "deblock_settings.h"

#include <algorithm>
#include <cmath>

#include "even_size.h"

namespace {

constexpr int kOverlap = 12;        // the shifted 8x8 grids reach 7 pixels, plus a margin
constexpr int kColumnWidth = 232;   // interior width a tile aims at
constexpr int kRowHeight = 128;     // block height a progressive tile aims at, margins included

}  // namespace

DeblockBlocks deblockBlocks(int width, int height, bool fields) {
  const int f = fields ? 1 : 0;
  DeblockBlocks b;
  b.overlapX = kOverlap;
  b.overlapY = kOverlap + kOverlap * f;
  const int rowStep = kRowHeight + kRowHeight * f - 2 * b.overlapY;  // 104, or 208 for two fields
  const int cols = std::max(1, width / kColumnWidth);
  const int rows = std::max(1, height / rowStep);
  // One pixel more than the share of each tile, plus both margins.
  b.blockW = roundUpToEven(std::min(width, width / cols + 2 * kOverlap + 1));
  b.blockH = roundUpToEven(std::min(height, height / rows + 2 * b.overlapY + 1));
  return b;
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
