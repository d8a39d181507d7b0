// Multi-frame cleaning of 8-bit or 16-bit tiles through float planes (sndn.h).
#include <algorithm>
#include <vector>

#include "filters/range/packed_tile.h"
#include "filters/range/sndn.h"
#include "filters/range/sndn_passes.h"
#include "image/colour/colour_space.h"
#include "image/core/assured.h"
#include "image/core/planes.h"

namespace {

// No output sample exceeds this: the library's 16-bit samples stop at 32767,
// and the written maximum stays one below it.
constexpr float kCeiling = 32766.0f;

// The tile from `buffer`; clampAll: every sample limited to kCeiling first.
template <class S>
void storeTile(Image<float, 3>& buffer, void* tile, bool clampAll) {
  // The clamp works in place on the buffer's rows, all 3 width samples of each, before the packed
  // store does its own rounding and saturation.
  if (clampAll)
    for (int y = 0; y < buffer.height; ++y) {
      float* r = buffer.rowPtr(y);
      for (int x = 0; x < 3 * buffer.width; ++x) r[x] = r[x] > kCeiling ? kCeiling : r[x];
    }
  packed_tile::store<S>(buffer, tile);
}

// U and V offset into the unsigned range, inside the rectangle clipped to the
// planes.
void offsetChroma(PlanarImage<float>& planes, const int roi[4], float offset) {
  // Bounds are taken in 64 bits because roi[0] + roi[2] can exceed the int range. Example:
  // rectangle {-4, 2, 10, 3} on a 5 x 5 tile gives columns 0..4 and rows 2..4. A rectangle wholly
  // outside leaves x0 >= x1 or y0 >= y1, so nothing is offset.
  const int64_t x0 = std::max<int64_t>(roi[0], 0), y0 = std::max<int64_t>(roi[1], 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(roi[0]) + roi[2], planes.width);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(roi[1]) + roi[3], planes.height);
  // Only planes 1 and 2 (U, V) move, and Y keeps its values.
  for (int p = 1; p < 3; ++p)
    for (int64_t y = y0; y < y1; ++y) {
      float* r = planeOf(planes, p).rowPtr(static_cast<int>(y));
      for (int64_t x = x0; x < x1; ++x) r[x] += offset;
    }
}

template <class S>
[[nodiscard]] int clean(void* tiles[], int nFrames, int current, int width, int height, const int roi[4],
                        const float* thresholds, const float* radii, int iterations, int mode) {
  constexpr bool is16 = sizeof(S) == 2;
  const bool yuv = (mode & 1) != 0;
  // The RGB path filters whatever bit 4 says; only the YUV path without it converts alone.
  const bool filter = !yuv || (mode & 4) != 0;

  PlanarImage<float> result(width, height);
  Image<float, 3> buffer(width, height);
  // Convert only: result takes tile current's Y, U, V planes, unfiltered.
  if (!filter) {
    packed_tile::load<S>(tiles[current], buffer, result, true);
  } else {
    // Every frame is loaded before run, which copies tile current's planes into result and
    // releases all of them after the multi-frame pass.
    std::vector<PlanarImage<float>> planes;
    planes.reserve(nFrames);
    for (int i = 0; i < nFrames; ++i) {
      planes.emplace_back(width, height);
      packed_tile::load<S>(tiles[i], buffer, planes.back(), yuv);
    }
    // Despeckle (bit 16) gives includeCentre 0 to the pre-pass and the multi-frame pass; the later
    // iterations always use 1.
    const sndn_passes::Settings s{{roi[0], roi[1], roi[2], roi[3]}, thresholds, radii, iterations,
                                  (mode & 16) != 0 ? 0 : 1, yuv};
    sndn_passes::run(planes, current, result, s);
  }

  // Y, U, V are written as they are, with U and V offset inside the rectangle only, and then every
  // sample is clamped to kCeiling.
  if (yuv && (mode & 2) != 0) {
    offsetChroma(result, roi, is16 ? 16384.0f : 128.0f);
    packed_tile::interleave(result, buffer);
    storeTile<S>(buffer, tiles[current], true);
  } else {
    if (yuv)
      assuredDone(yuv2Rgb_32f_P3C3(&result, &buffer, Rect{0, 0, width, height}));  // both hold the whole tile
    else
      packed_tile::interleave(result, buffer);
    // Only 16-bit R, G, B output is clamped to kCeiling; 8-bit values go to the store's
    // saturation.
    storeTile<S>(buffer, tiles[current], is16);
  }
  return 1;
}

}  // namespace

int sndn_RGBFn(int is16, void* tiles[], int nFrames, int current, int width, int height, int roiX, int roiY, int roiW,
               int roiH, const float thresholds[3], const float radii[3], int iterations, int mode) {
  // Mode 0 answers 1 before any check, even with NULL pointers.
  if (mode == 0) return 1;
  if (!sndn_passes::acceptTiles(tiles, nFrames, current, width, height, roiW, roiH, thresholds, radii)) return 0;
  const int roi[4] = {roiX, roiY, roiW, roiH};
  return is16 != 0 ? clean<uint16_t>(tiles, nFrames, current, width, height, roi, thresholds, radii, iterations, mode)
                   : clean<uint8_t>(tiles, nFrames, current, width, height, roi, thresholds, radii, iterations, mode);
}
