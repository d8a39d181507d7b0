/*
 * Forwards block copies between a frame and a tile to the tile_copy templates with 8-bit samples
 * and template argument 0, and swaps bytes 0 and 2 of each 4-byte pixel in place.
 */
#include "image/tile_copy.h"

#include <utility>

int copyToBlock_8uAC48uC3(unsigned char* tile, int tileStep, int blockW, int blockH, const unsigned char* frame,
                          int frameStep, int frameW, int frameH, int x, int y) {
  return tile_copy::toBlock<uint8_t, uint8_t, 0>(tile, tileStep, blockW, blockH, frame, frameStep, frameW, frameH, x,
                                                 y);
}

int copyFromBlock_8uAC48uC3(unsigned char* frame, int frameStep, int dstX, int dstY, int w, int h,
                            const unsigned char* tile, int tileStep, int srcX, int srcY) {
  return tile_copy::fromBlock<uint8_t, uint8_t, 0>(frame, frameStep, dstX, dstY, w, h, tile, tileStep, srcX, srcY);
}

int swapRB_8uAC4(unsigned char* data, int step, int width, int height) {
  // A null buffer or an empty size touches nothing and returns 0; otherwise the result is 1.
  if (data == nullptr || width < 1 || height < 1) return 0;
  for (int r = 0; r < height; ++r) {
    unsigned char* p = tile_copy::rowAt(data, step, r);
    // Pixel i takes bytes 4i..4i+3 (pixel 1 swaps bytes 4 and 6); bytes 1 and 3 and any row
    // padding past 4 * width stay as they are.
    for (int i = 0; i < width; ++i) std::swap(p[4 * i], p[4 * i + 2]);
  }
  return 1;
}
