// The deinterlace kernels: the missing lines of one field of interlaced video,
// rebuilt from that field and the four fields before and after it.
//
// Geometry: all images are fields of one size W x H (taken from `field`).
// Row k of `field` lies on frame row 2k + p; row k of `rebuiltOut` is the
// missing line between rows k and k + 1 of `field`. The fields at odd
// distance (prev1, next1, prev3, next3) have the other parity and are given so
// that their row k lies on missing line k; those at even distance (prev2,
// next2, prev4, next4) have the kept field's parity.
//
// Method: the line mean of `field` is the first estimate (rows 0..H-2; row
// H-1 is not written). Five directional means inside `field` (spatial) and 86
// motion-compensated samples of the neighbours around one whole-pixel
// displacement per field interval (temporal) are the candidates; every
// candidate is rated on 3x3-prefiltered copies of the fields. Per pixel the
// `slotCount` candidates of lowest ranking cost are kept, the spatial ones
// are clamped between the kept lines above and below, and the estimate is
// replaced by their weighted mean with it, each weighted by a Gaussian of
// its weighting cost. All of that happens in the interior, 32 samples inside
// every edge; the border keeps the line mean (the candidates read up to 22
// columns and 17 rows beyond the interior).
//
// Arguments:
//   threshold       below 0.50001 (single precision; NaN too) only the line
//                   mean is made; otherwise the width of the fusion's weight
//                   in cost units, and its integer part, held to the
//                   sample range, is added to the spatial costs. 16-bit: in
//                   sample units (8-bit ones x 128).
//   estimateWeight  weight of the line mean in the fusion (8-bit: times 255
//                   against byte weights; 16-bit: against 0..1); keep it
//                   above 0, or a pixel without a weighted candidate fuses
//                   to 0.
//   slotCount       candidates kept per pixel, 1..6.
//   balance         0 spatial only .. 1 temporal only: temporal candidates
//                   above 0.05, spatial ones below 0.95 (candidate_balance.h).
//   showWeights     non-zero: the interiors of both outputs receive the
//                   fusion's mean candidate weight (a diagnostic view).
//
// Results: `keptOut` is always made a copy of `field` (resized to it). Result
// 0, with `rebuiltOut` a copy of `field` too, when the interior would be
// below 2 x 2 (W or H below 66), slotCount is outside 1..6, `field` or a
// neighbour has no data, or a neighbour is smaller than `field`. Otherwise
// result 1. A `rebuiltOut` of another size is first made a copy of `field`,
// so its last row is always defined. A failed allocation throws
// MemoryException; `keptOut` then holds the copy and `rebuiltOut` at least
// the line mean.
//
// Reentrant: every call owns its working images; the tables are constant.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
[[nodiscard]] int di5Kernel(const Image<T>& field, const Image<T>& prev1, const Image<T>& prev2, const Image<T>& prev3,
                            const Image<T>& prev4, const Image<T>& next1, const Image<T>& next2, const Image<T>& next3,
                            const Image<T>& next4, Image<T>& keptOut, Image<T>& rebuiltOut, float threshold,
                            float estimateWeight, int slotCount, float balance, int showWeights);

inline constexpr auto di5Kernel_8u = &di5Kernel<uint8_t>;
// 16-bit samples 0..32767.
inline constexpr auto di5Kernel_16s = &di5Kernel<int16_t>;

// Three planes (Y, Cb, Cr) of 8-bit samples. What differs from the one-plane
// kernels:
// - The first estimate is the vertical half-sample interpolation of `field`
//   (the phase kernel (0, 1), phase_images.h) in all three planes; it leaves
//   the 3-sample rim of `rebuiltOut` as the caller gave it.
// - Luma alone is prefiltered and drives the displacement search; the costs
//   add a chroma term of weight chromaWeight (di5ChromaByte); the ranking
//   costs are smoothed by Gaussians of sigmas[0] (spatial) and sigmas[1]
//   (temporal), none at 0.8 or below.
// - The spatial candidates are bounded by whole pixels chosen by luma: a
//   value whose luma lies above the higher-luma kept pixel above or below
//   takes that pixel, then one below the lower-luma pixel takes that one.
// - The first temporal set reaches 4 columns sideways: 5 spatial and 106
//   temporal candidates in all.
// - showWeights writes the weight view into plane 2 of both interiors only.
// A NULL sigmas is rejected like a bad slot count (result 0, both outputs
// copies of `field`).
[[nodiscard]] int di5Kernel_8uRGB(const PlanarImage<uint8_t>& field, const PlanarImage<uint8_t>& prev1,
                    const PlanarImage<uint8_t>& prev2, const PlanarImage<uint8_t>& prev3,
                    const PlanarImage<uint8_t>& prev4, const PlanarImage<uint8_t>& next1,
                    const PlanarImage<uint8_t>& next2, const PlanarImage<uint8_t>& next3,
                    const PlanarImage<uint8_t>& next4, PlanarImage<uint8_t>& keptOut, PlanarImage<uint8_t>& rebuiltOut,
                    float threshold, float estimateWeight, float chromaWeight, int slotCount, float balance,
                    const float sigmas[2], int showWeights);

// The chroma term's weight in 1/64 that the three-plane kernel hands to its
// cost maps: trunc(64 x chromaWeight) in single precision, held to 0..255
// (1.0 gives 64, 4.0 and more 255; negative and NaN 0).
[[nodiscard]] uint8_t di5ChromaByte(float chromaWeight);

// The border of the interior, in samples from every edge.
inline constexpr int kDi5Border = 32;
// Most slots a call keeps.
inline constexpr int kDi5MaxSlots = 6;
