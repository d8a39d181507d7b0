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
