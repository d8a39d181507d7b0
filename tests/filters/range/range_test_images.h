// Seeded test images for the range-weighted filters: a smooth ramp with
// seeded Gaussian noise, so that windows hold both near and far samples.
#pragma once

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>

#include "image/core/image.h"
#include "image/core/planes.h"

namespace rangetest {

// Pattern: ramp plus sine, times scale, plus seeded Gaussian noise. Integer samples are rounded
// and limited to 0..255; float samples are rounded but not limited.
template <class T>
void fillPlane(Plane<T> p, int w, int h, uint32_t seed, double scale, double sigma) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Example: x = 10, y = 5 gives 60 + 15 + 4 + 40·sin(4) = 79 - 30.27 = 48.73 before scale and
      // noise.
      const double base = (60.0 + 1.5 * x + 0.8 * y + 40.0 * std::sin(0.3 * x + 0.2 * y)) * scale;
      const double v = base + noise(rng);
      if constexpr (std::is_integral_v<T>)
        p.rowPtr(y)[x] = static_cast<T>(std::clamp(std::lround(v), 0L, 255L));
      else
        p.rowPtr(y)[x] = static_cast<T>(std::nearbyint(v));
    }
}

template <class T>
void fill(Image<T>& img, uint32_t seed, double scale = 1.0, double sigma = 8.0) {
  fillPlane(planeOf(img, 0), img.width, img.height, seed, scale, sigma);
}
template <class T>
void fill(PlanarImage<T>& img, uint32_t seed, double scale = 1.0, double sigma = 8.0) {
  // Plane p of seed s uses seed 3s+p, so the three planes differ and images with neighbouring
  // seeds share no plane seed.
  for (int p = 0; p < 3; ++p) fillPlane(planeOf(img, p), img.width, img.height, seed * 3 + p, scale, sigma);
}

// Samples are compared byte by byte, so identical NaNs are equal while -0 and +0 differ. Only a's
// size is used.
template <class T>
bool samePixels(const Image<T>& a, const Image<T>& b) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (std::memcmp(&a.rowPtr(y)[x], &b.rowPtr(y)[x], sizeof(T)) != 0) return false;
  return true;
}
template <class T>
bool samePixels(const PlanarImage<T>& a, const PlanarImage<T>& b) {
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (std::memcmp(&planeOf(a, p).rowPtr(y)[x], &planeOf(b, p).rowPtr(y)[x], sizeof(T)) != 0) return false;
  return true;
}

template <class T>
void copyInto(const Image<T>& s, Image<T>& d) {
  // The destination is reallocated to the source's size before the copy.
  d.allocate(s.width, s.height);
  for (int y = 0; y < s.height; ++y) std::copy(s.rowPtr(y), s.rowPtr(y) + s.width, d.rowPtr(y));
}
template <class T>
void copyInto(const PlanarImage<T>& s, PlanarImage<T>& d) {
  d.allocate(s.width, s.height);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < s.height; ++y)
      std::copy(planeOf(s, p).rowPtr(y), planeOf(s, p).rowPtr(y) + s.width, planeOf(d, p).rowPtr(y));
}

}  // namespace rangetest
