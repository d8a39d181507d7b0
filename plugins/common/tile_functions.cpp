/*
 * Gives the plug-ins' extern "C" tile copies by forwarding each to the tile_copy toBlock or
 * fromBlock template, typed by frame and tile sample and starting at the colour sample. The 16-bit
 * entries scale their sample pitches to bytes, and the signed-tile pair also passes a per-sample
 * conversion functor.
 */
#include "tile_functions.h"

#include <cstddef>

#include "image/frames/tile_copy.h"

namespace {

// The colour of a host frame pixel starts at sample 1, after the alpha.
constexpr int kColour = 1;
// Bytes per 16-bit sample: turns the 16-bit entries' sample pitches into byte pitches, the unit
// the 8-bit entries pass unchanged.
constexpr std::ptrdiff_t kSample16 = 2;

// Unsigned to signed: any value of 32768 or more, whose top bit would read as negative, becomes
// 32767, so 40000 gives 32767 and 1000 stays 1000.
struct TopBitToMax {
  int16_t operator()(uint16_t v) const { return static_cast<int16_t>(v & 0x8000u ? 32767 : v); }
};

// Signed to unsigned: negative samples become 0 and the rest keep their value, so -5 gives 0 and
// 300 stays 300.
struct NegativeToZero {
  uint16_t operator()(int16_t v) const { return static_cast<uint16_t>(v < 0 ? 0 : v); }
};

}  // namespace

extern "C" {

int copyToBlock_8uC48uC3(unsigned char* tile, int tilePitch, int blockW, int blockH, const unsigned char* frame,
                         int framePitch, int srcW, int srcH, int x, int y) {
  return tile_copy::toBlock<uint8_t, uint8_t, kColour>(tile, tilePitch, blockW, blockH, frame, framePitch, srcW, srcH,
                                                       x, y);
}

int copyToBlock_16uC4_16uC3(uint16_t* tile, int tilePitch, int blockW, int blockH, const uint16_t* frame,
                            int framePitch, int srcW, int srcH, int x, int y) {
  return tile_copy::toBlock<uint16_t, uint16_t, kColour>(tile, tilePitch * kSample16, blockW, blockH, frame,
                                                         framePitch * kSample16, srcW, srcH, x, y);
}

int copyToBlock_16uC4_16sC3(int16_t* tile, int tilePitch, int blockW, int blockH, const uint16_t* frame,
                            int framePitch, int srcW, int srcH, int x, int y) {
  // Without the conversion, frame values of 32768 and up would turn negative in the tile.
  return tile_copy::toBlock<uint16_t, int16_t, kColour>(tile, tilePitch * kSample16, blockW, blockH, frame,
                                                        framePitch * kSample16, srcW, srcH, x, y, TopBitToMax{});
}

int copyFromBlock_8uC48uC3(unsigned char* frame, int framePitch, int dstX, int dstY, int w, int h,
                           const unsigned char* tile, int tilePitch, int srcX, int srcY) {
  return tile_copy::fromBlock<uint8_t, uint8_t, kColour>(frame, framePitch, dstX, dstY, w, h, tile, tilePitch, srcX,
                                                         srcY);
}

int copyFromBlock_16uC4_16uC3(uint16_t* frame, int framePitch, int dstX, int dstY, int w, int h,
                              const uint16_t* tile, int tilePitch, int srcX, int srcY) {
  return tile_copy::fromBlock<uint16_t, uint16_t, kColour>(frame, framePitch * kSample16, dstX, dstY, w, h, tile,
                                                           tilePitch * kSample16, srcX, srcY);
}

int copyFromBlock_16uC4_16sC3(uint16_t* frame, int framePitch, int dstX, int dstY, int w, int h, const int16_t* tile,
                              int tilePitch, int srcX, int srcY) {
  // Without it, negative filter results would wrap to large unsigned values in the frame.
  return tile_copy::fromBlock<uint16_t, int16_t, kColour>(frame, framePitch * kSample16, dstX, dstY, w, h, tile,
                                                          tilePitch * kSample16, srcX, srcY, NegativeToZero{});
}

}  // extern "C"
