// The detail-layer multi-frame filters of planar frames: the centre of a run
// of 2c + 1 three-plane frames is filtered at its own size by replacing its
// detail layer with a weighted mean of matching detail from the other frames.
//
// Every frame is split into a base (9-tap Gaussian, sigma 5) and its detail
// layer (8-bit: (f - G) / 2 + 127; 16-bit: f - G). Each other frame gets a
// global shift of its own against the centre (within 4 samples), and around
// it 25 candidate offsets (dx, dy in -2..2, dx fastest). A candidate's cost is
// |dY| + mean(|dCb|, |dCr|) of the detail layers less an allowance for local
// texture (0.75 x the gradient map of the centre's luma detail), smoothed by
// a 9-tap Gaussian of sigma 3. Per pixel the k cheapest candidates are kept
// (earlier frame, then dy, then dx ahead on equal costs) and fused with the
// centre's own detail (weight w0) in single precision; the mean detail goes
// back on the centre's base:
//   8-bit:  weight trunc(255 exp(-(2 cost / sigma)^2)), w0 = 255 x
//           centreWeight; out = acc x (2 / total) + base - 254
//   16-bit: weight from 13 knots of 32767 exp(-factor^2) at sigma x factor,
//           w0 = 32767 x centreWeight; out = sat(round(acc x (1 / total)) + base)
// A slot no candidate reached weighs nothing. w0 is at least 1e-6, so a pixel
// whose candidates all weigh 0 keeps the centre.
//
// The inner window is (w - 16) x (h - 16) at (8, 8) of the centre's w x h;
// out's border of 8 samples holds the centre's detail layer after a full run.
// The frames are overwritten by their detail layers (callers keep copies).
//
// Result 0, with nothing written, for c < 0. Result 0 after copying the
// centre into out (resized to it) when w < 18, h < 18, k is outside 1..12,
// c > 4, or a frame is missing or smaller than the centre. Result 1 with out
// a copy of the centre and the frames untouched when sigma is below the pass
// limit (0.50001 for 8-bit, 64.00128 for 16-bit, single precision) or NaN.
// Otherwise 1. A failed allocation throws MemoryException; frames and out
// may then be partly processed.
//
// Reentrant: every call owns its working images; concurrent calls must not
// share frames.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
[[nodiscard]] int detailFiltKernelP3(PlanarImage<T> frames[], int centre, PlanarImage<T>& out, float sigma,
                                     float centreWeight, int k, int showWeights);

// The family's names; parameters 7 and 8 are not read.
[[nodiscard]] inline int detailFiltKernelP3_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out,
                                               float sigma, float centreWeight, int k, int, int, int showWeights) {
  return detailFiltKernelP3<uint8_t>(frames, centre, out, sigma, centreWeight, k, showWeights);
}
[[nodiscard]] inline int detailFiltKernelP3_16s(PlanarImage<int16_t> frames[], int centre, PlanarImage<int16_t>& out,
                                                float sigma, float centreWeight, int k, int, int, int showWeights) {
  return detailFiltKernelP3<int16_t>(frames, centre, out, sigma, centreWeight, k, showWeights);
}

inline constexpr int kDetailFiltBorder = 8;
