// Per-pixel rows: each pixel depends only on its own source pixels, so the
// whole-image sequence (bounds, compare, masked copy, compare, masked copy)
// collapses into one pass over each row with the same results.
#include "engines/candidates/range_clamps.h"

#include <algorithm>

namespace {

void takePixel(const PlanarImage<uint8_t>& from, int fx, int fy, PlanarImage<uint8_t>& to, int tx, int ty) {
  for (int p = 0; p < 3; ++p) to.rowPtr(p, ty)[tx] = from.rowPtr(p, fy)[fx];
}

template <int dx, int dy>
void clampToPair(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst, int x, int y, int width, int height) {
  for (int r = 0; r < height; ++r) {
    const uint8_t* a = src.rowPtr(0, y + r) + x;
    const uint8_t* b = src.rowPtr(0, y + r + dy) + x + dx;
    uint8_t* d = dst.rowPtr(0, y + r) + x;
    for (int j = 0; j < width; ++j) {
      // The darker of the pair is lo; on equal luma the first pixel.
      const bool swap = a[j] > b[j];
      const int loX = x + j + (swap ? dx : 0), loY = y + r + (swap ? dy : 0);
      const int hiX = x + j + (swap ? 0 : dx), hiY = y + r + (swap ? 0 : dy);
      const uint8_t lo = swap ? b[j] : a[j], hi = swap ? a[j] : b[j];
      if (d[j] < lo)
        takePixel(src, loX, loY, dst, x + j, y + r);
      else if (d[j] > hi)
        takePixel(src, hiX, hiY, dst, x + j, y + r);
    }
  }
}

}  // namespace

int revertOutsideLineRange_8uP3(uint8_t tolerance, const PlanarImage<uint8_t>& src,
                                const PlanarImage<uint8_t>& fallback, int x, int y, PlanarImage<uint8_t>& dst,
                                Image<uint8_t>& lo, Image<uint8_t>& hi, Image<uint8_t>& mask) {
  const int w = dst.width, h = dst.height, t = tolerance;
  for (int r = 0; r < h; ++r) {
    const uint8_t* u = src.rowPtr(0, y + r) + x;
    const uint8_t* v = src.rowPtr(0, y + r + 1) + x;
    uint8_t* l = lo.rowPtr(r);
    uint8_t* g = hi.rowPtr(r);
    uint8_t* m = mask.rowPtr(r);
    uint8_t* d = dst.rowPtr(0, r);
    for (int j = 0; j < w; ++j) {
      g[j] = static_cast<uint8_t>(std::min(std::max(u[j], v[j]) + t, 255));
      l[j] = static_cast<uint8_t>(std::max(std::min(u[j], v[j]) - t, 0));
      if (d[j] > g[j]) takePixel(fallback, x + j, y + r, dst, j, r);
      // The second test reads the luma as the first one left it.
      m[j] = d[j] < l[j] ? 255 : 0;
      if (m[j] != 0) takePixel(fallback, x + j, y + r, dst, j, r);
    }
  }
  return 0;
}

void clampToPairH_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst, int x, int y, int width,
                       int height) {
  clampToPair<1, 0>(src, dst, x, y, width, height);
}

void clampToPairV_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst, int x, int y, int width,
                       int height) {
  clampToPair<0, 1>(src, dst, x, y, width, height);
}
