// The same-size N-frame filter kernels: the middle of an odd run of frames,
// filtered with the help of its neighbours, at its own size.
//
// Frames are planar 8-bit YCbCr, 2 * centre + 1 of them in time order, the
// centre frame at index `centre`. For every pixel of an interior window two
// short candidate lists are gathered: spatial candidates (the mean of two
// centre-frame pixels placed symmetrically about the pixel, along 16
// directions within a 7 x 7 window) and temporal ones (the mean of a pixel d
// frames before and one d frames after, placed symmetrically along the one
// global motion of the window, over a small grid of offsets). Each list keeps
// its cheapest candidates by a smoothed matching cost against the centre; the
// pixel, in all three planes, becomes the weighted mean of itself and the
// kept candidates, each weighted by a Gaussian of its less smoothed cost.
//
// Geometry: w x h is the centre frame's size; (rx, ry) = shiftRange; the
// border is bx = centre * rx + 8, by = centre * ry + 8, and the interior the
// (w - 2 bx) x (h - 2 by) window at (bx, by). Every other frame is read at the
// same coordinates through its own row step and must be at least w x h.
//
// Steps: the global shift (only when temporal candidates are used) is found
// on the frames as given; then every frame's luma is sharpened in place
// (strengths (sharpness, 1, 1), 3x3 blur; nothing below 1.05, and the frame's
// outer one-pixel ring stays as it was), so the caller's frames come back
// sharpened. `out` (re-allocated to w x h when its size differs) receives the
// sharpened centre frame; only its interior is then rewritten.
//
// Arguments:
//   threshold     width of the fusion's Gaussian weight in cost units; below
//                 0.50001 (single precision; NaN too) nothing is filtered.
//   sharpness     luma prefilter gain (none at or below 1.05).
//   centreWeight  weight of the centre pixel: 255 * centreWeight against
//                 candidate weights of at most 255; at least 1e-6 is used, so
//                 a zero or NaN weight cannot leave a pixel with no weight.
//   chromaWeight  weight of the chroma difference in the cost, in 64ths
//                 (trunc(64 * chromaWeight), held to 0..255; above 8 only).
//   counts[2]     spatial and temporal candidates kept per pixel; each at
//                 least 1, together at most 12.
//   balance       temporal candidates above 0.05, spatial ones below 0.95;
//                 above 0.5 spatial costs weigh up to twice, below it
//                 temporal ones.
//   shiftRange[2] search radius of the global shift (0 or more), per frame step.
//   showWeights   non-zero: the interior of out's third plane receives the
//                 mean candidate weight instead of the filtered Cr.
//
// Result 0, after copying the unsharpened centre frame into `out`, when the
// interior is below 2 x 2, a count is below 1, the counts sum to more than
// 12, there are more than 9 frames, a range is negative, a pointer argument
// is NULL, or a frame has no pixels or is smaller than the centre; a negative
// `centre` names no frame and returns 0 with nothing written. A threshold
// below 0.50001 gives the unsharpened centre frame and result 1, the frames
// untouched. Otherwise 1. A failed allocation throws MemoryException; `out`
// and the frames may then be partly written.
//
// Reentrant: every call owns its working images, so tiles run concurrently.
#pragma once

#include <cstdint>

#include "image/core/image.h"

[[nodiscard]] int srFiltKernel_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out, float threshold,
                                  float sharpness, float centreWeight, float chromaWeight, const int counts[2],
                                  float balance, const int shiftRange[2], int showWeights);

// The same kernel with every candidate made by the whole-image cost maps
// (quadCostSpatial_8u / quadCostTemporal_8u) instead of the one-pass rows of
// quad_cost_rows.h: the definition the fast kernel is tested against, with
// the same results.
[[nodiscard]] int srFiltKernelStepwise_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out,
                                          float threshold, float sharpness, float centreWeight, float chromaWeight,
                                          const int counts[2], float balance, const int shiftRange[2], int showWeights);

// The variant with Gaussian-smoothed ranking costs: sigmas[0] smooths the
// spatial, sigmas[1] the temporal costs (none at or below 0.8); the
// weighting cost is the same median-filtered cost.
[[nodiscard]] int srFiltKernelB_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out,
                                   float threshold, float sharpness, float centreWeight, float chromaWeight,
                                   const int counts[2], float balance, const float sigmas[2], const int shiftRange[2],
                                   int showWeights);
