// Packed tiles of three samples a pixel (R, G, B; rows of exactly 3 x width
// samples without gaps) to and from planes, for the cleaning drivers: 8-bit
// tiles through 8-bit planes with the integer analog Y, U, V of the
// primitives (vpp/colour.h), 8-bit and 16-bit tiles through float planes with
// the float Y, U, V (colour_space.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/colour/colour_space.h"
#include "image/core/assured.h"
#include "image/core/image.h"
#include "image/core/planes.h"
#include "vpp/channels.h"
#include "vpp/colour.h"
#include "vpp/convert.h"

namespace packed_tile {

template <class S>
inline S* tileRow(void* tile, int width, int y) {
  return static_cast<S*>(tile) + static_cast<std::ptrdiff_t>(y) * width * 3;
}

// The tile's R, G, B into the planes, or its Y, U, V (yuv).
inline void load(const void* tile, PlanarImage<uint8_t>& planes, bool yuv) {
  const int w = planes.width;
  for (int y = 0; y < planes.height; ++y) {
    const uint8_t* s = tileRow<uint8_t>(const_cast<void*>(tile), w, y);
    uint8_t* p0 = planeOf(planes, 0).rowPtr(y);
    uint8_t* p1 = planeOf(planes, 1).rowPtr(y);
    uint8_t* p2 = planeOf(planes, 2).rowPtr(y);
    for (int x = 0; x < w; ++x) {
      if (yuv)
        vpp::rgbToYuvPixel_8u(s[3 * x], s[3 * x + 1], s[3 * x + 2], p0[x], p1[x], p2[x]);
      else
        p0[x] = s[3 * x], p1[x] = s[3 * x + 1], p2[x] = s[3 * x + 2];
    }
  }
}

// The planes into the tile: converted from Y, U, V to R, G, B (rgbFromYuv)
// or as they are.
inline void store(const PlanarImage<uint8_t>& planes, void* tile, bool rgbFromYuv) {
  const int w = planes.width;
  for (int y = 0; y < planes.height; ++y) {
    uint8_t* d = tileRow<uint8_t>(tile, w, y);
    const uint8_t* p0 = planeOf(planes, 0).rowPtr(y);
    const uint8_t* p1 = planeOf(planes, 1).rowPtr(y);
    const uint8_t* p2 = planeOf(planes, 2).rowPtr(y);
    for (int x = 0; x < w; ++x) {
      if (rgbFromYuv)
        vpp::yuvToRgbPixel_8u(p0[x], p1[x], p2[x], d[3 * x], d[3 * x + 1], d[3 * x + 2]);
      else
        d[3 * x] = p0[x], d[3 * x + 1] = p1[x], d[3 * x + 2] = p2[x];
    }
  }
}

// Byte step of a tile row of S samples.
template <class S>
inline int tileStep(int width) {
  return width * 3 * static_cast<int>(sizeof(S));
}

// The tile (samples S) converted exactly to float in `buffer`, then split
// into the planes as R, G, B or converted to Y, U, V (yuv).
template <class S>
void load(const void* tile, Image<float, 3>& buffer, PlanarImage<float>& planes, bool yuv) {
  const int w = buffer.width, h = buffer.height;
  static_cast<void>(vpp::convert<S, float, 3>(static_cast<const S*>(tile), tileStep<S>(w), buffer.data, buffer.step,
                                              {w, h}));
  if (yuv) {
    assuredDone(rgb2Yuv_32f_C3P3(&buffer, &planes, Rect{0, 0, w, h}));  // both hold the whole tile
  } else {
    float* const dst[3] = {planes.p0, planes.p1, planes.p2};
    static_cast<void>(vpp::copyCnP3<float, 3>(buffer.data, buffer.step, dst, planes.step, {w, h}));
  }
}

// The planes as they are into `buffer`'s packed pixels.
inline void interleave(const PlanarImage<float>& planes, Image<float, 3>& buffer) {
  const float* const src[3] = {planes.p0, planes.p1, planes.p2};
  static_cast<void>(vpp::copyP3Cn<float, 3>(src, planes.step, buffer.data, buffer.step, {planes.width, planes.height}));
}

// `buffer` into the tile, rounded to nearest (ties to even) and saturated.
template <class S>
void store(const Image<float, 3>& buffer, void* tile) {
  const int w = buffer.width, h = buffer.height;
  static_cast<void>(vpp::convert<float, S, 3>(buffer.data, buffer.step, static_cast<S*>(tile), tileStep<S>(w), {w, h}));
}

}  // namespace packed_tile
