// The tile walk: cuts a region into tiles that overlap by a margin, row by row
// with the columns first, so that a filter of limited reach can run tile by
// tile and each tile's interior can be written back seamlessly.
//
//   blockIterator it;
//   if (blockIterator_init(&it, blockW, blockH, ovX, ovY, left, top, w, h)) do {
//     cut the blockW x blockH tile at (it.x, it.y), filter it, and write its
//     it.curW x it.curH interior from (it.overlapX, it.overlapY) back to
//     (it.x + it.overlapX, it.y + it.overlapY)
//   } while (blockIterator_next(&it));
//
// The interiors cover the region exactly once. The unit depends on nothing
// else of the library, so the plug-in side can build the same walk from it.
#pragma once

#include <cstdint>

extern "C" {

// Eighteen 32-bit fields in this order; the tile's interior is curW x curH at
// (left + col * stepX, top + row * stepY) = (x + overlapX, y + overlapY).
struct blockIterator {
  int32_t x;           // left column of the current tile, margin included (may be negative)
  int32_t y;           // top row of the current tile, margin included (may be negative)
  int32_t overlapX;    // margin left and right of the interior
  int32_t overlapY;    // margin above and below the interior
  int32_t curW;        // interior width of the current tile
  int32_t curH;        // interior height of the current tile
  int32_t blockNo;     // number of the current tile, 1 for the first
  int32_t blockTotal;  // cols * rows + 1: the total progress is reported against
  int32_t cols;        // tile columns = ceil(width / stepX)
  int32_t rows;        // tile rows = ceil(height / stepY)
  int32_t col;         // current column, from 0
  int32_t row;         // current row, from 0
  int32_t left;        // left column of the region
  int32_t top;         // top row of the region
  int32_t stepX;       // blockW - 2 * overlapX: interior width of a full tile
  int32_t stepY;       // blockH - 2 * overlapY
  int32_t lastW;       // interior width of the last column
  int32_t lastH;       // interior height of the last row
};

// Starts a walk over width x height at (left, top) with tiles of blockW x
// blockH (margins included); the record then describes the first tile and the
// answer is 1. A step below 1, a negative margin, an empty region, more tiles
// than an int32 counts, or tiles that would reach outside int32 coordinates
// (margins included: the first tile's corner below INT32_MIN, or the last
// tile's end, x + blockW, past INT32_MAX) is refused: the answer is 0 and the
// record holds a walk without tiles (curW = curH = 0, blockTotal 1;
// blockIterator_next answers 0).
[[nodiscard]] int blockIterator_init(blockIterator* it, int blockW, int blockH, int overlapX, int overlapY, int left,
                                     int top, int width, int height);

// Moves to the next tile and answers 1, or answers 0 when the walk is over
// (then col is 0, row is rows, and x, y, blockNo keep the last tile's values).
[[nodiscard]] int blockIterator_next(blockIterator* it);

}  // extern "C"
