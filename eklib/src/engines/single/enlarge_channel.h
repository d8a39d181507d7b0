// One channel of an interleaved 8-bit image doubled by plain interpolation:
// the lines only, or both directions (see interpolate_field.h for the means).
#pragma once

// Sample (i, j) of the channel lies at src + j srcStep + i pixelStride for
// i < w, j < h; the destination has the same pixel stride and its own row
// step (steps and strides in bytes) and receives (factorX w) x (factorY h)
// samples of that channel, its other bytes left alone.
//   (factorX, factorY) = (1, 2): line doubling; (2, 2): both directions.
// The channel is enlarged from a copy with a 3-sample margin filled by edge
// replication, so the last interpolated line (and column) repeats the edge
// instead of mixing in undefined samples.
//
// Returns 1; 0 with dst untouched for any other factor pair, a NULL pointer,
// a size or pixel stride below 1, or a row step shorter than a row of the
// channel. A failed allocation throws MemoryException before dst is written.
[[nodiscard]] int enlargeChannel_8u(const unsigned char* src, int pixelStride, int srcStep, int w, int h,
                                    unsigned char* dst, int dstStep, int factorX, int factorY);
