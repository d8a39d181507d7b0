// The compression-artefact remover as both plug-in families drive it: the
// overlapping tiles kxDeJpeg runs on, and the quality, chroma subsampling and
// shift step it is handed. Pure functions of the controls; the families
// differ only in how a control reaches them (a 16.16 fraction, a float
// percentage, a 1-based or 0-based popup), which the names below spell out.
#pragma once

#include <cstdint>

#include "tile_walk.h"

// The tiles over the region width x height at (left, top): about 232 x 104
// interior pixels with a 12-pixel margin (the reach of the shifted 8x8 JPEG
// grids plus a block), blocks rounded up to even sizes. `fields`: the tile is
// filtered as two fields, so its rows are twice as many and its vertical
// margin twice as deep, giving each field the same 12 rows. A block is never
// smaller than the region, but may be one larger after rounding; a region no
// larger than twice the margin walks no tile.
TileSpec deblockTiles(int left, int top, int width, int height, bool fields);

// JPEG quality from a suppression given as a 16.16 fraction of 1:
// 100 minus the whole percent of suppression (0x4CCC, 0.3, gives 71).
uint8_t dejpegQualityFromFixed(int32_t suppression);

// JPEG quality from a suppression given in percent: the fraction rounded to
// single precision first, then 100 - 100 x fraction taken toward zero in
// double precision and kept to 8 bits (30 gives 69, 10 gives 89, 99 gives 0).
uint8_t dejpegQualityFromPercent(float percent);

// kxDeJpeg's subsampling code from the 0-based choice 4:4:4, 4:2:2, 4:1:1
// (the code's low nibble; the high nibble stays 0, YCbCr coding).
inline int dejpegSubsampling(int zeroBasedChoice) { return zeroBasedChoice; }

// Shift step of the JPEG grids: 1 (all 64 shifts) for the best quality, 2
// (16 shifts) otherwise, and 4 (4 shifts) for a draft render whatever the
// mode.
int dejpegShiftStep(bool bestQuality, bool draftRender);
