// The joint wavelet denoiser on one tile of an ARGB frame (alpha first, 8-bit
// samples for depth 0, 16-bit samples of 0..32768 for depth 1), written into
// an output frame of the same size.
//
// The tile (x, y, tileW, tileH) is read with a margin of 20 pixels a side
// (parts outside the frame repeat the frame's edge pixels), R, G and B go
// through mrwldn4scale_32fRGB_P3IR (thr, gain: L x 3 values, gHi: L values,
// gLo, K orientations, L scales; see mrwl_1s.h) and the tile's part inside
// the frame is written into samples 1..3 of dst: rounded to nearest with ties
// to even, 8-bit results saturated to 0..255, 16-bit ones bounded by 0 and
// 32768. Alpha is neither read nor written, and nothing outside the tile.
//
// Results
//   0, dst untouched: x > frameW or y > frameH; depth other than 0 or 1; a
//     NULL src, dst or parameter array; L outside 2..4 (the arrays are then
//     not read); a frame below 1 x 1; a row pitch
//     shorter than a row (or not a multiple of 2 for 16-bit frames); a
//     negative or oversized tile size; a read window that does not overlap
//     the frame.
//   1, dst untouched: the tile does not start inside the frame (x == frameW,
//     a negative x or y whose window still overlaps the frame).
//   1: the tile was written. K other than 4 or 8 copies the tile unchanged
//     (16-bit samples bounded at 32768).
// A failed allocation throws MemoryException before dst is written.
//
// With K = 4 and L = 3 an output pixel depends only on input within 17
// pixels, so tiles cut without overlap give the same bytes as one tile over
// the whole frame. The call keeps no state; calls on different tiles may run
// at once (their outputs must not overlap, and the source must not be a
// frame that another call writes).
#pragma once

[[nodiscard]] int wldn4scale_ARGBJointly(int depth, const void* src, int srcRowBytes, int frameW, int frameH, int x,
                                         int y, int tileW, int tileH, void* dst, int dstRowBytes, const float* thr,
                                         const float* gain, const float* gHi, float gLo, int K, int L);
