// Per-pixel references of the SUSAN smoothing pass, written straight from
// the weight formulas (no tap lists, no shared helpers).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace susanref {

inline int tableEntry(int d, int t, int form) {
  const float x = static_cast<float>(d) / static_cast<float>(t);
  float q = x * x;
  if (form == 6) q = q * q * q;
  return static_cast<uint8_t>(static_cast<int>(static_cast<float>(std::exp(-q) * 100.0)));
}

inline int maskEntry(int i, int j, float s) {
  return static_cast<uint8_t>(
      static_cast<int>(std::exp(static_cast<float>(i * i + j * j) / -(s * s)) * 100.0));
}

inline int radius(float s) {
  const int r = static_cast<int>(s * 1.5) + 1;
  return r < 1 ? 1 : (r > 6 ? 6 : r);
}

// One single-plane pass over a region: neighbours from src, estimate in dst.
inline void passC1(const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int width, int x0, int y0, int w,
                   int h, int t, float s) {
  const int R = radius(s);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const int c = dst[y * width + x];
      int64_t area = 0, total = 0;
      for (int i = -R; i <= R; ++i)
        for (int j = -R; j <= R; ++j) {
          const int v = src[(y + i) * width + x + j];
          const int wgt = maskEntry(i, j, s) * tableEntry(c - v, t, 2);
          area += wgt;
          total += static_cast<int64_t>(wgt) * v;
        }
      if (area != 0) dst[y * width + x] = static_cast<uint8_t>(total / area);
    }
}

}  // namespace susanref
