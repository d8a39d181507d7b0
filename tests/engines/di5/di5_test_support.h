// Helpers shared by the deinterlace driver tests: the deinterlaced frame's
// tile grid, a whole frame through the luma drivers, interlaced footage
// woven from the city frames, and the field selection, field windows and
// woven rows written out for clips whose every field is its own instant.
#pragma once

#include <algorithm>
#include <cmath>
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

// The field selection as a table: (frame, row offset) of kernel inputs 0..8
// in the columns (parity, upperFirst) = (1, 1), (1, 0), (0, 1), (0, 0).
inline constexpr int kFieldTable[9][4][2] = {
    {{2, 0}, {2, 0}, {2, 1}, {2, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{1, 0}, {1, 0}, {1, 1}, {1, 1}},
    {{0, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}},
    {{3, 0}, {3, 0}, {3, 1}, {3, 1}}, {{3, 1}, {4, 1}, {4, 2}, {3, 2}}, {{4, 0}, {4, 0}, {4, 1}, {4, 1}}};
inline int fieldTableColumn(int parity, int upperFirst) { return (parity != 0 ? 0 : 2) + (upperFirst != 0 ? 0 : 1); }

// A clip in which every field is its own instant: field n (time order, n =
// 2k + e of frame k, e = 0 for the field that comes first, rows of even y
// when upperFirst) shows a picture panned by n columns, so each field
// differs from its frame partner and from every other field. `shift` moves
// the picture, for a second or third channel. Values 25..215.
inline int fieldInstant(int k, int x, int y, int upperFirst, int shift = 0) {
  const int e = upperFirst != 0 ? (y & 1) : 1 - (y & 1);
  const double u = x + shift - (2 * k + e), v = y + 2 * shift;
  return int(std::lround(120 + 70 * std::sin(0.37 * u) * std::cos(0.23 * v) + 25 * std::sin(0.13 * u + 0.31 * v)));
}

// The frame row that row r of a field window at y0 with row offset o reads:
// y0 + o + 2r held to the field's own rows (a window above the frame starts
// its field at frame row o + (y0 & 1)).
inline int fieldWindowRow(int frameH, int y0, int o, int r) {
  const int first = o + (y0 & 1), last = first + (frameH - 1 - first) / 2 * 2;
  return std::clamp(y0 + o + 2 * r, first, last);
}

// The kept and rebuilt line pairs a tile of clipped height h at y writes:
// h / 2, fewer where the frame row two below the kept line y + c + 2k is
// missing.
inline int wovenPairs(int frameH, int y, int c, int h) {
  int k = 0;
  while (k < h / 2 && y + c + 2 * k + 2 < frameH) ++k;
  return k;
}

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
