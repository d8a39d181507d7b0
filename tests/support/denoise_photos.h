// Luma of the test photos with seeded Gaussian noise, a 3x3 Gaussian
// baseline and PSNR over an inner rectangle, for the standalone denoisers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_images.h"

namespace denoise {

struct Plane {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
};

inline Plane photoLuma(const std::string& name) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath(name), 1);
  return Plane{pic.width, pic.height, pic.pixels};
}

inline Plane withNoise(const Plane& clean, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0.0, sigma);
  Plane out = clean;
  for (auto& v : out.px) v = static_cast<uint8_t>(std::clamp(std::lround(v + n(rng)), 0L, 255L));
  return out;
}

// [1 2 1] x [1 2 1] / 16, rounded, edge samples repeated.
inline Plane gauss3x3(const Plane& in) {
  Plane out = in;
  const int w = in.width, h = in.height;
  auto at = [&](int y, int x) {
    return int(in.px[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int s = 0;
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) s += (2 - std::abs(i)) * (2 - std::abs(j)) * at(y + i, x + j);
      out.px[y * w + x] = static_cast<uint8_t>((s + 8) / 16);
    }
  return out;
}

// PSNR in dB over the rectangle `margin` pixels inside every edge.
inline double psnr(const Plane& a, const Plane& b, int margin) {
  double se = 0;
  int64_t n = 0;
  for (int y = margin; y < a.height - margin; ++y)
    for (int x = margin; x < a.width - margin; ++x) {
      const double d = double(a.px[y * a.width + x]) - b.px[y * a.width + x];
      se += d * d;
      ++n;
    }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / se);
}

}  // namespace denoise
