// Multi-frame cleaning of one tile of packed RGB pixels, with the same tile
// of up to six neighbouring frames (the cleaning effects' core call).
//
// Passes, in this order, on R, G, B planes (mode bit 1 clear) or Y, U, V
// planes (bit 1 set):
//   1. a pre-pass on the current tile alone (YUV: on Y only), frame weight 1;
//   2. one pass over all tiles, frame weights falling with the distance from
//      `current` (cleaningFrameWeights) and every range width times 0.75;
//   3. `iterations` further passes on the result alone, range widths times
//      0.75 (not compounded), includeCentre 1.
// The kernels are the range-weighted filters (range_filter.h), all on the
// rectangle {roiX, roiY, roiW, roiH}; a kernel that rejects the rectangle
// (closer than its radius to a tile edge) leaves its pass out.
//
// Tiles: nFrames pointers to tiles of width x height packed pixels (R, G, B),
// rows of exactly 3 width samples without gaps. Only tile `current` is written,
// over its whole area: the filtered pixels, the unfiltered ones outside the
// rectangle (YUV: after the round trip through Y, U, V, which is not exact).
//
// mode: 0 nothing to do; 1 work in Y, U, V; 2 (with 1) write Y, U, V instead
// of R, G, B; 4 filter (YUV without it: convert only); 16 despeckle (passes 1
// and 2 with includeCentre 0). sndn_8uRGBFn with bit 4 clear on the RGB path
// writes nothing; sndn_RGBFn's RGB path filters whatever bit 4 says.
//
// thresholds, radii: range widths (in the samples' unit) and spatial sigmas,
// one a channel: R, G, B, or Y, chroma and an unread third.
//
// Result: 1 when done (also for mode 0 and for rejected rectangles); 0 with
// nothing touched when nFrames is outside 1..7, current outside
// 0..nFrames-1, a pointer is NULL (the arrays or a tile), width or height is
// below 1, a rectangle side is negative, or a tile's size does not fit the
// address arithmetic. A failed allocation throws MemoryException before tile
// `current` is touched.
#pragma once

// 8-bit tiles through 8-bit planes, with the integer analog Y, U, V of the
// primitives (vpp/colour.h).
[[nodiscard]] int sndn_8uRGBFn(void* tiles[], int nFrames, int current, int width, int height, int roiX, int roiY,
                               int roiW, int roiH, const float thresholds[3], const float radii[3], int iterations,
                               int mode);

// 8-bit (is16 0) or 16-bit tiles (samples 0..32767) through float planes.
// Written samples are rounded to nearest (ties to even) and saturated; 16-bit
// output never exceeds 32766, nor does any Y, U, V output. Written Y, U, V
// carry U and V offset by 128 (8-bit) or 16384 (16-bit) inside the rectangle
// only, clipped to the tile.
[[nodiscard]] int sndn_RGBFn(int is16, void* tiles[], int nFrames, int current, int width, int height, int roiX,
                             int roiY, int roiW, int roiH, const float thresholds[3], const float radii[3],
                             int iterations, int mode);

// Frame weights of the multi-frame pass, by position 0..6: 0.9 next to
// `current`, 0.9 x 0.9 (in float: 0.80999994) two positions away, 1.0 for
// the others and for `current` itself.
inline void cleaningFrameWeights(int current, float weights[7]) {
  const float near = 0.9f;
  const float far = near * near;
  for (int i = 0; i < 7; ++i) weights[i] = 1.0f;
  for (int d = -2; d <= 2; ++d) {
    const int i = current + d;
    if (d != 0 && i >= 0 && i < 7) weights[i] = (d == -1 || d == 1) ? near : far;
  }
}
