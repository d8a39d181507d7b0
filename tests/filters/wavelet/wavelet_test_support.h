// Seeded float planes and comparisons for the wavelet tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

#include "image/core/image.h"
#include "image/core/planes.h"

namespace wavelettest {

// Smooth structure plus seeded noise, different in every plane.
template <class Rec>
void fillTexture(Rec& r, uint32_t seed, float noise = 8.0f) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0.0f, noise);
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < r.height; ++y) {
      float* p = planeOf(r, c).rowPtr(y);
      for (int x = 0; x < r.width; ++x)
        p[x] = 120.0f + 60.0f * std::sin(0.17f * x + 0.3f * c) * std::cos(0.11f * y) + (x > r.width / 2 ? 40.0f : 0.0f) +
               n(rng);
    }
}

// The response at one pixel of a point-symmetric (sign +1) or antisymmetric
// (sign -1) kernel of the directional banks, in the order the filter sums it:
// the centre tap times the pixel, then each tap before the centre, row by
// row, times the pixel under it plus (or minus) the pixel under its mirror.
// pix(u, v) is the pixel u columns right of and v rows below the centre. An
// odd kernel's response comes out negated, which its magnitude does not see.
template <class Pixel>
float symmetricResponse(const float* k, int side, float sign, Pixel pix) {
  const int r = side / 2;
  float acc = k[r * side + r] * pix(0, 0);
  for (int v = -r; v <= 0; ++v)
    for (int u = -r; u <= r && (v < 0 || u < 0); ++u)
      acc = acc + k[(r + v) * side + r + u] * (pix(u, v) + sign * pix(-u, -v));
  return acc;
}

template <class Rec>
void copyInto(const Rec& from, Rec& to) {
  to.allocate(from.width, from.height);
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < from.height; ++y)
      std::memcpy(planeOf(to, c).rowPtr(y), planeOf(from, c).rowPtr(y), sizeof(typename Rec::Sample) * from.width);
}

// Whether two records of one size hold the same bits in the rectangle
// [x0, x1) x [y0, y1) of every plane.
template <class Rec>
bool sameIn(const Rec& a, const Rec& b, int x0, int y0, int x1, int y1) {
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = y0; y < y1; ++y)
      if (std::memcmp(planeOf(a, c).rowPtr(y) + x0, planeOf(b, c).rowPtr(y) + x0,
                      sizeof(typename Rec::Sample) * (x1 - x0)) != 0)
        return false;
  return true;
}
template <class Rec>
bool same(const Rec& a, const Rec& b) {
  return a.width == b.width && a.height == b.height && sameIn(a, b, 0, 0, a.width, a.height);
}

}  // namespace wavelettest
