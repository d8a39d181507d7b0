// Real pictures as planar Y, Cb, Cr frames for the planar kernels' quality
// tests, and a PSNR over a window of plane 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "image/core/image.h"
#include "support/test_images.h"

namespace planartest {

// A BT.601 full-range conversion, rounded; close enough for quality tests.
inline void loadYCbCr(const std::string& name, PlanarImage<uint8_t>& f) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath(name), 3);
  f.allocate(pic.width, pic.height);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t* s = pic.rowPtr(y) + 3 * x;
      const double r = s[0], g = s[1], b = s[2];
      const double yy = 0.299 * r + 0.587 * g + 0.114 * b;
      const double v[3] = {yy, 128 + 0.564 * (b - yy), 128 + 0.713 * (r - yy)};
      for (int p = 0; p < 3; ++p) f.rowPtr(p, y)[x] = uint8_t(std::clamp(std::lround(v[p]), 0L, 255L));
    }
}

// PSNR of plane 0 of a against b over w x h, a at (ax, ay), b at (bx, by).
inline double psnrLuma(const PlanarImage<uint8_t>& a, int ax, int ay, const PlanarImage<uint8_t>& b, int bx, int by,
                       int w, int h) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = double(a.rowPtr(0, ay + y)[ax + x]) - double(b.rowPtr(0, by + y)[bx + x]);
      se += d * d;
    }
  const double mse = se / (double(w) * h);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace planartest
