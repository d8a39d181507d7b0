// Half-pixel phase images: the purely spatial first estimate of a 2x image.
//
// A 2x image is held as four images of the source's size; phase image (px, py)
// holds at (x, y) the sample of the 2x image at (2x + px, 2y + py), that is the
// source's value at (x + px/2, y + py/2). Phase x = 1 is half a pixel to the
// right, phase y = 1 half a pixel down.
//
// The kernel family filters with one integer kernel per phase (7x7, 6x7, 7x6,
// 6x6 taps) over the region (W - 6) x (H - 6) at (3, 3); the destination's
// outer 3 columns and rows on every side are never written and keep what they
// held. The bilinear family averages neighbouring pixels instead; nothing in
// the library uses it, it serves as the plain baseline.
//
// All members: source and destination are distinct images of one size. The
// result is 0, with nothing written, for a phase value other than 0 or 1 and
// for a destination smaller than the source; otherwise 1, also when the image
// is too small to hold a filter region (fewer than 7 columns or rows) and
// nothing is written.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// One interpolation kernel: `width` columns by `height` rows of coefficients,
// stored row by row, with the divisor of their sum.
struct PhaseKernel {
  int32_t width;
  int32_t height;
  int32_t divisor;
  const int32_t* coefficients;
};

// The four kernels in the phase order (0,0), (1,0), (0,1), (1,1), that is at
// index px + 2 * py. Every kernel is mirror-symmetric both ways; the (1,1)
// kernel sums to 1028, the others to 1024.
extern const PhaseKernel phaseKernels[4];

template <class R>
[[nodiscard]] int makePhaseImage(const R& src, R& dst, int px, int py);
inline constexpr auto makePhaseImage_8u = &makePhaseImage<PlanarImage<uint8_t>>;
inline constexpr auto makePhaseImage_8uC1 = &makePhaseImage<Image<uint8_t>>;
inline constexpr auto makePhaseImage_16s = &makePhaseImage<PlanarImage<int16_t>>;
inline constexpr auto makePhaseImage_16sC1 = &makePhaseImage<Image<int16_t>>;

// Bilinear family. Phase (0,0) makes the destination a copy of the source
// (reallocated to the source's size when it differs; MemoryException when that
// fails); the other phases write columns 0..W-2 and rows 0..H-2 with averages
// of two (or of two averages of two) neighbours, each rounded to nearest with
// ties to even, and leave the last column and row as they were.
template <class R>
[[nodiscard]] int makePhaseImageBilinear(const R& src, R& dst, int px, int py);
inline constexpr auto makePhaseImageBilinear_8u = &makePhaseImageBilinear<PlanarImage<uint8_t>>;
inline constexpr auto makePhaseImageBilinear_8uC1 = &makePhaseImageBilinear<Image<uint8_t>>;
inline constexpr auto makePhaseImageBilinear_16s = &makePhaseImageBilinear<PlanarImage<int16_t>>;
inline constexpr auto makePhaseImageBilinear_16sC1 = &makePhaseImageBilinear<Image<int16_t>>;
