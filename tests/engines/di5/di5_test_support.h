// Helpers shared by the deinterlace driver tests: the deinterlaced frame's
// tile grid, a whole frame through the luma drivers, and interlaced footage
// woven from the city frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/di5/di5_frames.h"
#include "image/core/image.h"
#include "image/core/parallel.h"
#include "support/test_images.h"

namespace di5test {

constexpr int kFrames = kDi5Frames;

// The deinterlaced frame's tile grid: W / 128 columns and H / 128 rows, at
// least 2 each; tiles W / nx + 2 wide (at most W, made even) and H / ny + 2
// high (at most H, rounded up to a multiple of 4).
struct TileGrid {
  int nx, ny, tileW, tileH;
  TileGrid(int W, int H) {
    nx = std::max(W / 128, 2);
    ny = std::max(H / 128, 2);
    tileW = std::min(W / nx + 2, W);
    tileW += tileW & 1;
    tileH = std::min(H / ny + 2, H);
    tileH = (tileH + 3) / 4 * 4;
  }
  int count() const { return nx * ny; }
};

struct Settings {
  int parity = 1;
  int upperFirst = 1;
  float threshold = 5.0f;  // 8-bit units
  float fusion = 0.025f;
  int candidates = 3;
  float balance = 0.65f;
};

template <class T>
int driver(const Image<T>* const frames[], Image<T>* dst, int x, int y, int w, int h, const Settings& s) {
  if constexpr (sizeof(T) == 1)
    return di5Frames_8u_Y(frames, kFrames, dst, x, y, w, h, s.parity, s.upperFirst, s.threshold, s.fusion,
                          s.candidates, s.balance);
  else
    return di5Frames_16s_Y(frames, kFrames, dst, x, y, w, h, s.parity, s.upperFirst, 128.0f * s.threshold, s.fusion,
                           s.candidates, s.balance);
}

// Every tile of the grid on `threads` threads (0: all) into dst.
template <class T>
void deinterlaceFrame(const Image<T>* const frames[], const Settings& s, Image<T>& dst, int threads) {
  const int W = frames[0]->width, H = frames[0]->height;
  const TileGrid g(W, H);
  parallelFor(
      g.count(),
      [&](int t) {
        const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
        if (x < W && y < H) driver(frames, &dst, x, y, g.tileW, g.tileH, s);
      },
      threads);
}

// Interlaced footage: field n (n = 0..9) holds the rows of parity n mod 2
// (lower field first: (n + 1) mod 2) of city_0(30 + n); fields 2k and 2k + 1
// make frame k. Field 9 has no picture and is never read: those rows repeat
// city_038. truth is city_034, whose field 4 the middle frame keeps.
struct Interlaced {
  std::vector<vptest::Picture> pictures;  // 4 channels (ARGB) or 1 (grey)
  vptest::Picture truth;
};

inline vptest::Picture cityPicture(int n, int channels) {
  return vptest::loadPng(vptest::dataPath("city_03" + std::to_string(std::min(n, 8)) + ".png"), channels);
}

inline Interlaced interlacedCity(bool upperFirst, int channels) {
  Interlaced out;
  out.truth = cityPicture(4, channels);
  for (int k = 0; k < kFrames; ++k) {
    vptest::Picture frame = cityPicture(2 * k, channels);
    const vptest::Picture second = cityPicture(2 * k + 1, channels);
    const int secondParity = upperFirst ? 1 : 0;
    const size_t row = size_t(frame.width) * frame.channels;
    for (int y = secondParity; y < frame.height; y += 2)
      std::copy(second.rowPtr(y), second.rowPtr(y) + row, frame.pixels.begin() + y * row);
    out.pictures.push_back(std::move(frame));
  }
  return out;
}

}  // namespace di5test
