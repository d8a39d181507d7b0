// Multi-frame cleaning of 8-bit tiles through 8-bit planes (sndn.h).
#include <vector>

#include "filters/range/sndn.h"
#include "filters/range/sndn_passes.h"
#include "image/core/planes.h"
#include "vpp/colour.h"

namespace {

uint8_t* tileRow(void* tile, int width, int y) {
  return static_cast<uint8_t*>(tile) + static_cast<std::ptrdiff_t>(y) * width * 3;
}

void loadTile(const void* tile, PlanarImage<uint8_t>& planes, bool yuv) {
  const int w = planes.width;
  for (int y = 0; y < planes.height; ++y) {
    const uint8_t* s = tileRow(const_cast<void*>(tile), w, y);
    uint8_t* p0 = planeOf(planes, 0).rowPtr(y);
    uint8_t* p1 = planeOf(planes, 1).rowPtr(y);
    uint8_t* p2 = planeOf(planes, 2).rowPtr(y);
    for (int x = 0; x < w; ++x) {
      if (yuv)
        vpp::rgbToYuvPixel_8u(s[3 * x], s[3 * x + 1], s[3 * x + 2], p0[x], p1[x], p2[x]);
      else
        p0[x] = s[3 * x], p1[x] = s[3 * x + 1], p2[x] = s[3 * x + 2];
    }
  }
}

// rgb: convert Y, U, V back; otherwise the planes go out as they are.
void storeTile(const PlanarImage<uint8_t>& planes, void* tile, bool rgbFromYuv) {
  const int w = planes.width;
  for (int y = 0; y < planes.height; ++y) {
    uint8_t* d = tileRow(tile, w, y);
    const uint8_t* p0 = planeOf(planes, 0).rowPtr(y);
    const uint8_t* p1 = planeOf(planes, 1).rowPtr(y);
    const uint8_t* p2 = planeOf(planes, 2).rowPtr(y);
    for (int x = 0; x < w; ++x) {
      if (rgbFromYuv)
        vpp::yuvToRgbPixel_8u(p0[x], p1[x], p2[x], d[3 * x], d[3 * x + 1], d[3 * x + 2]);
      else
        d[3 * x] = p0[x], d[3 * x + 1] = p1[x], d[3 * x + 2] = p2[x];
    }
  }
}

}  // namespace

int sndn_8uRGBFn(void* tiles[], int nFrames, int current, int width, int height, int roiX, int roiY, int roiW,
                 int roiH, const float thresholds[3], const float radii[3], int iterations, int mode) {
  if (mode == 0) return 1;
  if (!sndn_passes::acceptTiles(tiles, nFrames, current, width, height, roiW, roiH, thresholds, radii)) return 0;
  const bool yuv = (mode & 1) != 0;
  const bool filter = (mode & 4) != 0;
  if (!yuv && !filter) return 1;

  PlanarImage<uint8_t> result(width, height);
  if (!filter) {
    loadTile(tiles[current], result, true);
  } else {
    std::vector<PlanarImage<uint8_t>> planes;
    planes.reserve(nFrames);
    for (int i = 0; i < nFrames; ++i) {
      planes.emplace_back(width, height);
      loadTile(tiles[i], planes.back(), yuv);
    }
    const sndn_passes::Settings s{{roiX, roiY, roiW, roiH}, thresholds, radii, iterations,
                                  (mode & 16) != 0 ? 0 : 1, yuv};
    sndn_passes::run(planes, current, result, s);
  }
  storeTile(result, tiles[current], yuv && (mode & 2) == 0);
  return 1;
}
