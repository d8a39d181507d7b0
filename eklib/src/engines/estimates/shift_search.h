// Global shift search: the one integer motion of a run of frames or fields,
// found by comparing a window of the centre with shifted windows of its
// neighbours by the L1 norm of their difference.
//
// The search scores the shifts with two odd components inside the ranges
// (dx = 1 - rangeX, 3 - rangeX, ... below rangeX, likewise dy; dy is the
// outer loop), keeps the first smallest score, then tries the four diagonal
// neighbours of that shift in the order (-1, -1), (+1, -1), (-1, +1),
// (+1, +1), each replacing the result only when strictly better. With ranges
// of 4 and 4 that is 20 shifts instead of the 81 of a full search, and the two
// components of the result always have the same parity. Flat frames give
// (1 - rangeX, 1 - rangeY); a range below 1 leaves only the four diagonals of
// (0, 0), of which the first smallest wins.
//
// Frame-sequence members compare the frame at distance k before the centre at
// -k times the shift and the frame k after it at +k times; the field members
// compare the fields at distance d = 1..4 at d times the shift, those at odd
// distance with ref1 and those at even distance with ref0; the per-frame
// members search every neighbour on its own.
//
// Nothing is validated: every window, for every shift the search reaches
// (each component up to the range, or 1 for a range below 1, times the
// largest distance), must lie inside its frame, and the frames must have
// data. Windows are (x, y) with the given size in the frames' own steps;
// planar frames are compared on plane 0. A window below 1 x 1 scores 0 for
// every shift. Every routine returns 1.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// The search rule of every member, for any score: score(dx, dy) (a double)
// of the odd shifts inside the ranges, dy the outer loop, then of the four
// diagonal neighbours of the first smallest; a shift replaces the result only
// when its score is strictly lower (the first score must be below 1e50).
template <class Score>
Point searchShift(int rangeX, int rangeY, const Score& score) {
  Point b{0, 0};
  double best = 1e50;
  const auto consider = [&](int dx, int dy) {
    const double s = score(dx, dy);
    if (s < best) {
      best = s;
      b = {dx, dy};
    }
  };
  for (int dy = 1 - rangeY; dy < rangeY; dy += 2)
    for (int dx = 1 - rangeX; dx < rangeX; dx += 2) consider(dx, dy);
  const Point c = b;
  static constexpr int kDiagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& d : kDiagonals) consider(c.x + d[0], c.y + d[1]);
  return b;
}

// frames: 2n + 1 records, the centre at index n. n <= 0 scores 0 everywhere.
template <class F>
[[nodiscard]] int globalShift(const F frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                              int* outY);
inline constexpr auto globalShift_8u = &globalShift<Image<uint8_t>>;
inline constexpr auto globalShift_16s = &globalShift<Image<int16_t>>;
inline constexpr auto globalShiftB_8u = &globalShift<PlanarImage<uint8_t>>;
inline constexpr auto globalShiftB_16s = &globalShift<PlanarImage<int16_t>>;

// Ten fields: the two reference fields and the fields 1..4 before (M) and
// after (P) them.
template <class F>
[[nodiscard]] int globalShiftFields(const F* ref0, const F* ref1, const F* fieldM1, const F* fieldM2, const F* fieldM3,
                                    const F* fieldM4, const F* fieldP1, const F* fieldP2, const F* fieldP3,
                                    const F* fieldP4, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                                    int* outY);
inline constexpr auto globalShiftFields_8u = &globalShiftFields<Image<uint8_t>>;
inline constexpr auto globalShiftFields_16s = &globalShiftFields<Image<int16_t>>;
inline constexpr auto globalShiftFieldsB_8u = &globalShiftFields<PlanarImage<uint8_t>>;

// One shift per frame: shiftX[i], shiftY[i] for i = 0 .. 2n align frame i
// alone with the centre (frame i at +shift); the centre's entries are 0.
// n < 0 writes nothing.
template <class T>
[[nodiscard]] int globalShiftP3(const PlanarImage<T> frames[], int n, int x, int y, Size size, int rangeX, int rangeY,
                                int shiftX[], int shiftY[]);
inline constexpr auto globalShiftP3_8u = &globalShiftP3<uint8_t>;
inline constexpr auto globalShiftP3_16s = &globalShiftP3<int16_t>;
