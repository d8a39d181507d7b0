// Range-weighted multi-frame filters: every pixel of a rectangle of `current`
// becomes a weighted mean of the samples at the same and nearby positions
// (every offset of a square window of radius r) in up to seven frames. A
// sample's weight is the product of a spatial Gaussian of its offset, the
// weight of its frame and a range weight that falls as a Gaussian of its
// difference from current's sample at the pixel. There is no patch
// comparison: one sample, one weight.
//
// Members
//   _8u_C1     one 8-bit plane
//   _8u_P3     three 8-bit planes, one weight a pixel: the smallest of the
//              three channels' weights
//   YC_8u_P3   Y, U, V: luma weighted alone; U and V share one weight, the
//              smallest of a luma term and the two chroma terms
//   _32f_*     the float twins: a 13-knot piecewise-linear range weight and
//              the channels' weights multiplied instead of their minimum;
//              results written without rounding
//
// Arguments
//   frames, frameCount   1..7 frames of current's size, only read; current
//                        may be one of them
//   current              the reference of the range weights and the output
//   roi                  {x, y, width, height} of the rectangle written
//   rangeWidth           the difference at which the range weight has fallen
//                        to exp(-1); the planar members read [0..2] (YC: [0]
//                        luma, [1] chroma)
//   spatialSigma         shaped like rangeWidth; sets r (radiusFromSigma)
//   frameWeights         one per frame, expected in 0..1
//   includeCentre        0 selects despeckle mode: frames of weight 1 or more
//                        leave out each pixel's own sample, and a pixel that
//                        received no weight takes the 3x3 median of current
//
// Result 1 when the rectangle was processed; 0 with nothing touched when the
// arguments are rejected: frameCount outside 1..7, a NULL pointer (an
// argument, a frame, an image without pixels), a frame of another size than
// current, a negative rectangle side, or a rectangle closer than r to an edge
// of current. A rectangle of width or height 0 does nothing and answers 1.
// A failed allocation throws MemoryException before current is touched (the
// float members' despeckle median and mask come after the median has begun:
// a failure there leaves current median-filtered).
//
// Degenerate widths: a range width at or below 0, or not a number, takes the
// limit of a vanishing width: only identical samples weigh (8-bit: table
// entry 0 is 250, the others 0; float: G(0) = 1, G(d > 0) = the floor 1e-20).
// Float differences past the last knot take the floor; a difference that is
// not a number weighs 0, and a sample of weight 0 adds nothing to the sums
// (not even a NaN or an infinity of its own). A float YC weight sum of 0 (no
// visited offset gave weight) keeps current's value at that pixel. A spatial
// sigma of 0 keeps each pixel's own sample at its frame's weight.
//
// Cost: each visited offset is one pass over the rectangle's rows; the 8-bit
// range weight is a 256-entry table look-up, run 32 pixels at a time where
// the processor has AVX2 (range_rows.h, range_rows_32f.h).
//
// Despeckle mode, 8-bit: the 3x3 median reads the one-pixel ring around the
// rectangle and only the rectangle is written. Float: the whole of current
// passes through median_32f (mode 2, rounded to whole 16-bit values) and the
// rectangle then takes the filtered values where the weight sum exceeds
// 1e-10.
//
// Nothing starts threads or keeps state; calls on different images may run at
// the same time.
#pragma once

#include "image/core/image.h"

// One name per member over the sample type (8-bit and single precision,
// each in its own file); the suffixed names are these instances.
template <class T>
[[nodiscard]] int mfRangeFilterC1(Image<T>* frames[], int frameCount, Image<T>* current, const int* roi,
                                  float rangeWidth, float spatialSigma, const float* frameWeights, int includeCentre);
template <class T>
[[nodiscard]] int mfRangeFilterP3(PlanarImage<T>* frames[], int frameCount, PlanarImage<T>* current, const int* roi,
                                  const float* rangeWidth, const float* spatialSigma, const float* frameWeights,
                                  int includeCentre);
template <class T>
[[nodiscard]] int mfRangeFilterYC(PlanarImage<T>* frames[], int frameCount, PlanarImage<T>* current, const int* roi,
                                  const float* rangeWidth, const float* spatialSigma, const float* frameWeights,
                                  int includeCentre);

// The 8-bit members (range_filter_8u.cpp) and the float ones (range_filter_32f.cpp).
template <>
[[nodiscard]] int mfRangeFilterC1<uint8_t>(Image<uint8_t>* frames[], int frameCount, Image<uint8_t>* current,
                                           const int* roi, float rangeWidth, float spatialSigma,
                                           const float* frameWeights, int includeCentre);
template <>
[[nodiscard]] int mfRangeFilterP3<uint8_t>(PlanarImage<uint8_t>* frames[], int frameCount,
                                           PlanarImage<uint8_t>* current, const int* roi, const float* rangeWidth,
                                           const float* spatialSigma, const float* frameWeights, int includeCentre);
template <>
[[nodiscard]] int mfRangeFilterYC<uint8_t>(PlanarImage<uint8_t>* frames[], int frameCount,
                                           PlanarImage<uint8_t>* current, const int* roi, const float* rangeWidth,
                                           const float* spatialSigma, const float* frameWeights, int includeCentre);
template <>
[[nodiscard]] int mfRangeFilterC1<float>(Image<float>* frames[], int frameCount, Image<float>* current, const int* roi,
                                         float rangeWidth, float spatialSigma, const float* frameWeights,
                                         int includeCentre);
template <>
[[nodiscard]] int mfRangeFilterP3<float>(PlanarImage<float>* frames[], int frameCount, PlanarImage<float>* current,
                                         const int* roi, const float* rangeWidth, const float* spatialSigma,
                                         const float* frameWeights, int includeCentre);
template <>
[[nodiscard]] int mfRangeFilterYC<float>(PlanarImage<float>* frames[], int frameCount, PlanarImage<float>* current,
                                         const int* roi, const float* rangeWidth, const float* spatialSigma,
                                         const float* frameWeights, int includeCentre);

inline constexpr auto mfRangeFilter_8u_C1 = &mfRangeFilterC1<uint8_t>;
inline constexpr auto mfRangeFilter_8u_P3 = &mfRangeFilterP3<uint8_t>;
inline constexpr auto mfRangeFilterYC_8u_P3 = &mfRangeFilterYC<uint8_t>;
inline constexpr auto mfRangeFilter_32f_C1 = &mfRangeFilterC1<float>;
inline constexpr auto mfRangeFilter_32f_P3 = &mfRangeFilterP3<float>;
inline constexpr auto mfRangeFilterYC_32f_P3 = &mfRangeFilterYC<float>;
