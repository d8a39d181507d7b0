// The filter collection: Gaussian smoothing with float and integer kernels,
// median filters, fixed 3x3 and 5x5 Gaussians, detail enhancement, local
// minimum and maximum filters and a byte look-up.
//
// Common rules
// - Filters write only a region inset by their kernel's half length; the
//   samples outside it keep their values. A filter that works in place
//   therefore leaves a frame of the input around its result.
// - Separable Gaussians run a vertical (column) pass from the source into a
//   scratch image, then a horizontal (row) pass from the scratch into the
//   result. The vertical pass cannot reach the outer rows, so those rows of
//   the scratch start as a copy of the source: every result sample is
//   defined, and the outer rows of the result are the source filtered along
//   the rows only.
// - A pass whose sigma, widened to double, is at or below 0.4 is a plain
//   copy (`gaussSigmaFilters`). The single-precision value nearest 0.4 lies
//   above it and filters.
// - An image smaller than a kernel in a filtered direction is not filtered in
//   that direction; the function still returns its normal result.
// - Sizes come from the image being filtered. A caller's scratch image that is
//   smaller than the function needs is reallocated to that size; a
//   destination smaller than the source makes the function write nothing and
//   return 0 (or a negative status where it returns a primitive's status).
// - A failed allocation of a scratch image throws MemoryException.
// - Nothing here starts threads or keeps state, except `guassFilter`, which
//   filters the three planes in an OpenMP loop with results equal to the
//   serial ones.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// ---- the sigma rule and the kernels ---------------------------------------------

// True when a Gaussian pass with this sigma filters (sigma > 0.4 in double).
[[nodiscard]] inline bool gaussSigmaFilters(float sigma) { return static_cast<double>(sigma) > 0.4; }

// Twenty 7-tap kernels for sigma 0.5 + 0.1 i, rounded to 4 decimals.
extern const float gaussKernelTable7[20][7];
// Five 17-tap kernels, modes 1..5: sigma 1.0, 2.5, 4.0, 2.0, 5.0.
extern const float gaussKernels17[5][17];

// Row trunc((sigma - 0.54) x 10) of the 7-tap table, clamped to 0..19.
const float* getGaussKernel7(float sigma);

// Length of the sampled float kernel of a sigma: (trunc(3 sigma) with its low
// bit cleared) + 3, clamped to 5..17 (odd; the anchor is length / 2).
[[nodiscard]] int gaussKernelLength_32f(float sigma);

// The sampled float kernel of length n: exp(-0.5 k^2 / sigma^2) for
// k = i - n/2, normalised to sum 1. n < 1 does nothing.
void makeGaussKernel_32f(float* kernel, int n, float sigma);

// The sampled integer kernel of length n: trunc(512 exp(-0.5 k^2 / sigma^2)).
// Returns the sum of the weights (the divisor); n < 1 returns 0. A caller
// that only wants the kernel may leave the divisor unread.
int makeGaussKernel_32s(int* kernel, int n, float sigma);

// The 9-tap integer kernel: trunc(512 exp(-k^2 / (2 sigma^2))) for k = -4..4.
// Returns the divisor (the sum of the weights), which may go unread.
int makeGaussKernel9_32s(int kernel[9], float sigma);

// ---- Gaussian filters with float kernels -------------------------------------------

// img smoothed in place with the 7-tap table kernels (vertical with sigmaY,
// horizontal with sigmaX); columns 0..2 and width-3..width-1 keep their
// values. Returns 1.
[[nodiscard]] int gauss7_32f(Image<float>& img, float sigmaX, float sigmaY);

// The 17-tap kernel of `mode` over src less 8 samples on every side, into the
// same region of dst; other samples of dst are not written. tmp holds the
// vertical pass (computed over the full width, so the result equals the 2-D
// filter). Modes outside 1..5 do nothing.
void gauss17_32f(const Image<float>& src, Image<float>& dst, int mode, Image<float>& tmp);

// The sampled kernel of `sigma` over the three planes, planes 0, 1, 2 in
// order, through the caller's single float plane tmp; the n/2 columns at the
// left and right of each dst plane are not written. src and dst may be the
// same image. Returns 0 without touching anything when sigma is at or below
// 0.4, else 1.
[[nodiscard]] int gaussN_32fP3(const PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, Image<float>& tmp);

// As gaussN_32fP3 with a scratch of its own and the planes in parallel.
[[nodiscard]] int guassFilter(const PlanarImage<float>& src, PlanarImage<float>& dst, float sigma);

// One plane of gaussN_32fP3: the w x h plane src through the scratch plane
// tmp (w x h, not src) into dst, written as there. src and dst may be the
// same plane. Returns 0 without touching anything when sigma is at or below
// 0.4 or a pointer is NULL, else 1.
[[nodiscard]] int gaussPlane_32f(const float* src, int srcStep, float* dst, int dstStep, int w, int h, float sigma,
                                 float* tmp, int tmpStep);

// ---- Gaussian filters with integer kernels -------------------------------------------
//
// The 9-tap members filter in place (gauss9Luma_8u_tmp: plane 0 of src into
// dst); columns 0..3 and width-4..width-1 of the result keep their values.
// They return 0 when every sigma is at or below 0.4 (nothing touched;
// gauss9Luma_8u_tmp then copies plane 0 into dst), else 1. gauss9_8uP3_tmp
// has no early return: it copies every plane through tmp and returns 1.

template <class T>
[[nodiscard]] int gauss9_tmp(Image<T>& img, float sigmaX, float sigmaY, Image<T>& tmp);
inline constexpr auto gauss9_8u_tmp = &gauss9_tmp<uint8_t>;
inline constexpr auto gauss9_16s_tmp = &gauss9_tmp<int16_t>;
[[nodiscard]] int gauss9_8u(Image<uint8_t>& img, float sigmaX, float sigmaY);
[[nodiscard]] int gauss9_16s(Image<int16_t>& img, float sigmaX, float sigmaY);
[[nodiscard]] int gauss9Luma_8u_tmp(const PlanarImage<uint8_t>& src, float sigmaX, float sigmaY, Image<uint8_t>& dst,
                                    Image<uint8_t>& tmp);
[[nodiscard]] int gauss9_8uP3_tmp(PlanarImage<uint8_t>& planes, const float sigmaX[3], const float sigmaY[3],
                                  Image<uint8_t>& tmp);
[[nodiscard]] int gauss9_16sP3_tmp(PlanarImage<int16_t>& planes, const float sigmaX[3], const float sigmaY[3],
                                   Image<int16_t>& tmp);
[[nodiscard]] int gauss9_16sP3(PlanarImage<int16_t>& planes, const float sigmaX[3], const float sigmaY[3]);

// img smoothed in place through 16-bit samples (rounded, ties to even,
// saturated) with sampled integer kernels: vertical length from 4 sigmaY
// (+3), horizontal from 4 sigmaX (+1). Returns the larger half length (the
// margin of columns left as the rounded input), or 0 when both sigmas are at
// or below 0.4 (nothing touched).
[[nodiscard]] int gaussN_32f(Image<float>& img, float sigmaX, float sigmaY);

// ---- median filters ------------------------------------------------------------------

// Separable medians in place; tmp is a scratch of img's size. The frame of
// width 2 (1 for medianSep3x3_8u) keeps its values. Return 1.
//   medianSep3x3_8u            vertical 3, then horizontal 3
//   medianSep5x3_8u / _16s     vertical 3, then horizontal 5
//   medianSep5x5_8u / _16s     vertical 5, then horizontal 5
//   medianSep5x5RowFirst_16s   horizontal 5, then vertical 5 (the 16-bit
//                              deinterlace kernels' smoothing of cost maps)
[[nodiscard]] int medianSep3x3_8u(Image<uint8_t>& img, Image<uint8_t>& tmp);
[[nodiscard]] int medianSep5x3_8u(Image<uint8_t>& img, Image<uint8_t>& tmp);
template <class T>
[[nodiscard]] int medianSep5x5(Image<T>& img, Image<T>& tmp);
inline constexpr auto medianSep5x5_8u = &medianSep5x5<uint8_t>;
[[nodiscard]] int medianSep5x3_16s(Image<int16_t>& img, Image<int16_t>& tmp);
inline constexpr auto medianSep5x5_16s = &medianSep5x5<int16_t>;
[[nodiscard]] int medianSep5x5RowFirst_16s(Image<int16_t>& img, Image<int16_t>& tmp);

// `medianMode`: 1 cross 3x3, 2 square 3x3, 3 square 5x5, 4 square 7x7; the
// frame it cannot reach (1, 1, 2, 3 samples) keeps its values; any other mode
// filters nothing. Returns the frame width of the mode (0 for no filtering).
[[nodiscard]] int medianModeInset(int medianMode);

// img is copied into a scratch (tmp, reallocated to img's size when it
// differs, or one of its own) and filtered from it back into img by the
// mode. Return 1.
[[nodiscard]] int median_8u_tmp(Image<uint8_t>& img, int medianMode, Image<uint8_t>& tmp);
[[nodiscard]] int median_16s_tmp(Image<int16_t>& img, int medianMode, Image<int16_t>& tmp);
[[nodiscard]] int median_8u(Image<uint8_t>& img, int medianMode);
[[nodiscard]] int median_16s(Image<int16_t>& img, int medianMode);
[[nodiscard]] int median_16sP3(PlanarImage<int16_t>& planes, int medianMode);
// Through 16-bit samples: every sample comes back rounded to an integer
// (ties to even) and saturated to -32768..32767, also outside the filtered
// region and for a mode that filters nothing. Return 1.
[[nodiscard]] int median_32f(Image<float>& img, int medianMode);
[[nodiscard]] int median_32fP3(PlanarImage<float>& planes, const int modes[3]);

// ---- fixed Gaussians, detail enhancement, local extremes, look-up ------------------

// src into dst over the region inset by 1 (3x3) or 2 (5x5); the Luma members
// filter plane 0. Return 1 (0 when dst is smaller than the source).
template <class T>
[[nodiscard]] int gauss3x3(const Image<T>& src, Image<T>& dst);
inline constexpr auto gauss3x3_8u = &gauss3x3<uint8_t>;
inline constexpr auto gauss3x3_16s = &gauss3x3<int16_t>;
[[nodiscard]] int gauss3x3Luma_8u(const PlanarImage<uint8_t>& src, Image<uint8_t>& dst);
[[nodiscard]] int gauss5x5Luma_8u(const PlanarImage<uint8_t>& src, Image<uint8_t>& dst);
[[nodiscard]] int gauss5x5_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst);

// In place, in saturating 16-bit steps: output = G + weakGain x D +
// f x core(D, detailThreshold), where G is the 9-tap blur with sigmas[0]
// (horizontal) and sigmas[1] (vertical), D = input - G, f = max(strongGain -
// weakGain, 0) and core(x, s) = max(x - s, 0) + min(x + s, 0). Returns 1.
[[nodiscard]] int enhanceDetail_16s(Image<int16_t>& img, const float sigmas[2], float strongGain, float detailThreshold,
                                    float weakGain);

// Every pixel of the region inset by (rx, ry) moves to the maximum of its
// (2rx+1) x (2ry+1) window when it lies above the window's mid-range, else
// to its minimum. minImg, maxImg and mask receive the window minimum, maximum
// and the final mask (255 where the minimum was taken) from their origin.
// Returns 1.
[[nodiscard]] int toggleContrast_8u(Image<uint8_t>& img, int rx, int ry, Image<uint8_t>& minImg, Image<uint8_t>& maxImg,
                                    Image<uint8_t>& mask);

// Closing over the (2rx+1) x (2ry+1) window: the local maximum of img into
// tmp over the region inset by (rx, ry), then the local minimum of tmp into
// img at (outX, outY), same size. The minimum reads tmp's frame (rx columns,
// ry rows around the region), which is not written here: the caller prepares
// it. A tmp smaller than img is reallocated, its frame a copy of img's.
// Returns the minimum filter's status; an output rectangle outside img is
// rejected with kSizeErr and nothing written.
[[nodiscard]] int closing_8u(Image<uint8_t>& img, Image<uint8_t>& tmp, int rx, int ry, int outX, int outY);

// src's frame (rx columns, ry rows) copied into dst, then the local minimum
// (erode) or maximum (dilate) of src into dst over the region inset by
// (rx, ry). Return the filter's status.
[[nodiscard]] int erode_8u(const Image<uint8_t>& src, Image<uint8_t>& dst, int rx, int ry);
[[nodiscard]] int dilate_8u(const Image<uint8_t>& src, Image<uint8_t>& dst, int rx, int ry);

// dst[y * dstStep + x] = table[src[y * srcStep + x]] over size (steps in
// bytes); src and dst may be the same buffer; an empty size does nothing.
void applyLUT_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const Size* size,
                 const uint8_t table[256]);
