/*
 * Binds the tile_copy templates to byte frames whose colour sits in bytes 0 to 2, and exchanges
 * bytes 0 and 2 of 4-byte pixels in place, one 32-bit word per pixel.
 */
#include "image/frames/tile_copy.h"

#include <bit>
#include <cstring>

int copyToBlock_8uAC48uC3(unsigned char* tile, int tileStep, int blockW, int blockH, const unsigned char* frame,
                          int frameStep, int frameW, int frameH, int x, int y) {
  return tile_copy::toBlock<uint8_t, uint8_t, 0>(tile, tileStep, blockW, blockH, frame, frameStep, frameW, frameH, x,
                                                 y);
}

int copyFromBlock_8uAC48uC3(unsigned char* frame, int frameStep, int dstX, int dstY, int w, int h,
                            const unsigned char* tile, int tileStep, int srcX, int srcY) {
  return tile_copy::fromBlock<uint8_t, uint8_t, 0>(frame, frameStep, dstX, dstY, w, h, tile, tileStep, srcX, srcY);
}

// The word arithmetic below takes byte 0 as the low byte; on a big-endian target the same masks
// would exchange bytes 1 and 3, so the build stops there.
static_assert(std::endian::native == std::endian::little);

int swapRB_8uAC4(unsigned char* data, int step, int width, int height) {
  if (data == nullptr || width < 1 || height < 1) return 0;
  for (int r = 0; r < height; ++r) {
    unsigned char* p = vpp::row(data, step, r);
    // Whole pixels as 32-bit words, so that the loop vectorises; byte 0 is
    // the low byte.
    for (int i = 0; i < width; ++i) {
      uint32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      // Bytes 1 and 3 stay, bytes 0 and 2 cross: 0xAABBCCDD (bytes DD CC BB AA) becomes 0xAADDCCBB
      // (bytes BB CC DD AA).
      v = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
      std::memcpy(p + 4 * i, &v, 4);
    }
  }
  return 1;
}
