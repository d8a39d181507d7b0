// Tile copies between frames of 4-sample pixels and packed 3-sample tiles.
//
// copyToBlock fills a whole blockW x blockH tile from the frame window at
// (x, y): every tile pixel takes the colour of frame pixel
// (clamp(x + i, 0, frameW - 1), clamp(y + r, 0, frameH - 1)), so the part of
// the window outside the frame repeats the frame's nearest edge, corners
// included, on any side. copyFromBlock writes the w x h block of the tile at
// (srcX, srcY) into the frame at (dstX, dstY), leaving the frame's fourth
// sample alone; the caller keeps both windows inside their buffers.
//
// The frame sample type, the tile sample type, where the colour sits in a
// frame pixel and how a sample is converted each way are parameters of one
// pair of templates; the library's own copies below read and write the colour
// in bytes 0 to 2 of each 4-byte pixel. Row steps are in bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vpp/core.h"

namespace tile_copy {

template <class T>
struct Keep {
  template <class S>
  T operator()(S v) const { return static_cast<T>(v); }
};

// kColour: index of the first colour sample in a 4-sample frame pixel.
template <class F, class T, int kColour, class ToTile = Keep<T>>
[[nodiscard]] int toBlock(T* tile, std::ptrdiff_t tileStep, int blockW, int blockH, const F* frame,
                          std::ptrdiff_t frameStep, int frameW, int frameH, int x, int y, ToTile convert = {}) {
  if (tile == nullptr || frame == nullptr || blockW < 1 || blockH < 1 || frameW < 1 || frameH < 1) return 0;
  // Tile columns [0, nLeft) lie left of the frame, [nLeft, nLeft + nIn)
  // inside it, the rest right of it.
  const int nLeft = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(x), 0, blockW));
  const int nIn = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(frameW) - x, 0, blockW)) - nLeft;
  auto put = [&](T* t, const F* f) {
    t[0] = convert(f[0]);
    t[1] = convert(f[1]);
    t[2] = convert(f[2]);
  };
  for (int r = 0; r < blockH; ++r) {
    const F* src = vpp::row(frame, frameStep, std::clamp<int64_t>(static_cast<int64_t>(y) + r, 0, frameH - 1)) + kColour;
    T* t = vpp::row(tile, tileStep, r);
    int i = 0;
    for (; i < nLeft; ++i) put(t + 3 * i, src);
    if (nIn > 0) {
      const F* in = src + 4 * static_cast<std::ptrdiff_t>(x + nLeft);
      for (int k = 0; k < nIn; ++k) put(t + 3 * (i + k), in + 4 * k);
      i += nIn;
    }
    const F* lastPixel = src + 4 * static_cast<std::ptrdiff_t>(frameW - 1);
    for (; i < blockW; ++i) put(t + 3 * i, lastPixel);
  }
  return 1;
}

template <class F, class T, int kColour, class ToFrame = Keep<F>>
[[nodiscard]] int fromBlock(F* frame, std::ptrdiff_t frameStep, int dstX, int dstY, int w, int h, const T* tile,
                            std::ptrdiff_t tileStep, int srcX, int srcY, ToFrame convert = {}) {
  if (frame == nullptr || tile == nullptr || w < 1 || h < 1) return 0;
  for (int r = 0; r < h; ++r) {
    F* d = vpp::row(frame, frameStep, static_cast<int64_t>(dstY) + r) + 4 * static_cast<std::ptrdiff_t>(dstX) + kColour;
    const T* s = vpp::row(tile, tileStep, static_cast<int64_t>(srcY) + r) + 3 * static_cast<std::ptrdiff_t>(srcX);
    for (int i = 0; i < w; ++i) {
      d[4 * i] = convert(s[3 * i]);
      d[4 * i + 1] = convert(s[3 * i + 1]);
      d[4 * i + 2] = convert(s[3 * i + 2]);
    }
  }
  return 1;
}

}  // namespace tile_copy

// Colour in bytes 0 to 2 of each 4-byte frame pixel; byte 3 is neither read
// nor written. Answer 1, or 0 for a NULL buffer or an empty tile or frame
// (then nothing is written).
[[nodiscard]] int copyToBlock_8uAC48uC3(unsigned char* tile, int tileStep, int blockW, int blockH,
                                        const unsigned char* frame, int frameStep, int frameW, int frameH, int x,
                                        int y);
[[nodiscard]] int copyFromBlock_8uAC48uC3(unsigned char* frame, int frameStep, int dstX, int dstY, int w, int h,
                                          const unsigned char* tile, int tileStep, int srcX, int srcY);

// Exchanges bytes 0 and 2 of every 4-byte pixel in place. Answers 1, or 0 for
// a NULL buffer or an empty region.
[[nodiscard]] int swapRB_8uAC4(unsigned char* data, int step, int width, int height);
