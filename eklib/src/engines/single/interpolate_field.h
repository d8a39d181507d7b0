// Doubling a window of a one-plane image by neighbour means: the lines only
// (a field becomes a frame), or both directions (a plain 2x enlargement).
//
// Every mean is (a + b) / 2 rounded to nearest with ties to even (the halving
// add of the primitives); s(x, y) is the source sample at (x0 + x, y0 + y).
//   mode 1: destination line 2i is window line i, line 2i + 1 the mean of
//           window lines i and i + 1 (width samples a line);
//   mode 2: destination (2j, 2i) = s(j, i), (2j + 1, 2i) = mean(s(j, i),
//           s(j + 1, i)), (2j, 2i + 1) = mean(s(j, i), s(j, i + 1)), and
//           (2j + 1, 2i + 1) the mean of the two horizontal means of lines i
//           and i + 1 (each rounded before the outer mean).
// The line below the window (and in mode 2 the column right of it) is read,
// so it must lie in the source; the destination is written from its top-left.
//
// Returns 1; 0 with nothing written for a mode other than 1 and 2, a NULL
// image, a negative window size or origin, a source that does not hold the
// window with the line (and column) read beyond it, or a destination smaller
// than 2 x height lines of width (mode 1) or 2 x width (mode 2) samples. A
// window of zero width or height writes nothing and returns 1. Nothing is
// allocated in mode 1; mode 2 throws MemoryException when its three working
// images cannot be allocated, before anything is written.
#pragma once

#include <cstdint>

#include "image/core/image.h"

[[nodiscard]] int interpolateField_8u(const Image<uint8_t>* src, int width, int height, int x0, int y0,
                                      Image<uint8_t>* dst, int mode);
[[nodiscard]] int interpolateField_16s(const Image<int16_t>* src, int width, int height, int x0, int y0,
                                       Image<int16_t>* dst, int mode);
