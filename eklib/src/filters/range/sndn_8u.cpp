// Multi-frame cleaning of 8-bit tiles through 8-bit planes (sndn.h).
#include <vector>

#include "filters/range/packed_tile.h"
#include "filters/range/sndn.h"
#include "filters/range/sndn_passes.h"

int sndn_8uRGBFn(void* tiles[], int nFrames, int current, int width, int height, int roiX, int roiY, int roiW,
                 int roiH, const float thresholds[3], const float radii[3], int iterations, int mode) {
  // Mode 0 answers 1 before any check, even with NULL pointers.
  if (mode == 0) return 1;
  if (!sndn_passes::acceptTiles(tiles, nFrames, current, width, height, roiW, roiH, thresholds, radii)) return 0;
  const bool yuv = (mode & 1) != 0;
  const bool filter = (mode & 4) != 0;
  // The RGB path without bit 4 returns 1 and writes nothing.
  if (!yuv && !filter) return 1;

  PlanarImage<uint8_t> result(width, height);
  if (!filter) {
    // Convert only: the Y, U, V planes of tile current, unfiltered.
    packed_tile::load(tiles[current], result, true);
  } else {
    std::vector<PlanarImage<uint8_t>> planes;
    planes.reserve(nFrames);
    for (int i = 0; i < nFrames; ++i) {
      planes.emplace_back(width, height);
      packed_tile::load(tiles[i], planes.back(), yuv);
    }
    // Bit 16 gives includeCentre 0 to the pre-pass and the multi-frame pass only.
    const sndn_passes::Settings s{{roiX, roiY, roiW, roiH}, thresholds, radii, iterations,
                                  (mode & 16) != 0 ? 0 : 1, yuv};
    sndn_passes::run(planes, current, result, s);
  }
  // True converts Y, U, V back to R, G, B; with bit 2 set the planes are written as Y, U, V, and
  // the RGB path needs no conversion.
  packed_tile::store(result, tiles[current], yuv && (mode & 2) == 0);
  return 1;
}
