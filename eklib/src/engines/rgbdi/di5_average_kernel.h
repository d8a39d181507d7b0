// The five-field averaging deinterlace kernels: one field of three-plane
// video (Y, Cb, Cr) rebuilt from itself, the two fields before it and the
// two after it, every output pixel the weighted mean of all its candidates.
//
// Fields: `centre` (w x h); prev1 and next1, one field period before and
// after, of the other parity: their row y lies at the height of
// `missingLines` row y, half a row below `centre` row y; prev2 and next2,
// two periods away, of the centre's parity. All five have the centre's size.
//
// Outputs: `missingLines` (row y halfway between centre rows y and y + 1)
// and `ownLines` (the centre's rows smoothed over time). The work region is
// (w - 40) x (h - 28) at (20, 14); the temporal steps write only there.
//
// Method. The missing lines start as the vertical half-sample interpolation
// of the centre (phase_images.h; its 3-sample rim keeps what the caller put
// there). One global shift (|bx| <= 4, |by| <= 2, both odd or both even) is
// searched on blurred lumas (Gaussian of sigma 2.5), coarse then diagonal.
// Candidates are pairs of samples of two fields placed point-symmetrically
// about the pixel along hypotheses around that shift (line_pairs.h): 35 for
// a missing line, 21 for an own line. A missing-line pair's cost is the
// blurred-luma mismatch plus its pair difference less the line activity D
// (median-filtered 5x5); an own-line pair's is its luma mismatch with the
// centre (median-filtered). Weights fall off as exp(-(cost/sigma)^2); the
// estimate (interpolation, or the centre itself) weighs c = full scale x its
// weight, at least 1e-5. All three planes take the same weights; the sums
// are single precision.
//
// Arguments:
//   sigmaMissing, sigmaOwn  widths of the weights; when both, widened to
//       double, are below 0.6 only the interpolation is made and ownLines is
//       a copy of the centre. sigmaOwn below 0.9f (single precision) leaves
//       ownLines a copy of the centre. A sigma of 0 or NaN weighs only a
//       perfect match (8-bit: 255 at cost 0, 0 elsewhere; 16-bit: the knots
//       all at 0, so nothing weighs).
//   centreWeight, estimateWeight  the centre's and the interpolation's
//       weight in units of a perfectly matching pair (x 255, 16-bit x 32767).
//   showConfidence  non-zero: plane 2 of both outputs' work regions holds
//       the confidence K = S x full / (6 c_sp): 42 or 43 (8-bit) where no
//       pair weighs, full scale where the pair weights reach 5 c_sp.
//
// 16-bit twin: samples 0..32767 compared as unsigned, blurred lumas floored
// at 0, the shift search window at (10, 6) instead of (14, 8), D limited to
// 768 instead of 6, the 5x5 median horizontal pass first, weights from 13
// knots at sigma x {0, 19, 32, 64, 128, 160, 192, 224, 256, 288, 384, 640,
// 32767} / 128 (truncated, at most 32767) with values 32767 exp(-(T/128)^2).
//
// Result 0, both outputs copies of `centre` (resized to it), when w < 42 or
// h < 30 or a neighbour is empty or of another size. Otherwise 1. ownLines
// is a copy of the centre outside its work region; missingLines of another
// size than the centre is first made a copy of it. A failed allocation
// throws MemoryException; missingLines then holds at least the
// interpolation.
//
// Reentrant: every call owns its working images.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
int di5AverageKernel(const PlanarImage<T>& centre, const PlanarImage<T>& prev1, const PlanarImage<T>& prev2,
                     const PlanarImage<T>& next1, const PlanarImage<T>& next2, PlanarImage<T>& ownLines,
                     PlanarImage<T>& missingLines, int showConfidence, float sigmaOwn, float sigmaMissing,
                     float centreWeight, float estimateWeight);
inline constexpr auto di5AverageKernel_8uP3 = &di5AverageKernel<uint8_t>;
inline constexpr auto di5AverageKernel_16sP3 = &di5AverageKernel<int16_t>;

inline constexpr int kDi5AverageBorderX = 20;
inline constexpr int kDi5AverageBorderY = 14;

// The global shift of the kernel's search (exposed for tests): the coarse
// points (+-1, +-3 x +-1), then the four diagonal neighbours of the best;
// a shift replaces the best only when its cost is strictly lower. The
// fields are the blurred lumas of the centre (fc), of the interpolated
// missing lines (m) and of the four neighbours.
template <class T>
Point di5AverageShift(const Image<T>& fc, const Image<T>& m, const Image<T>& prev1, const Image<T>& prev2,
                      const Image<T>& next1, const Image<T>& next2);

// The weight of every cost (256 entries for 8-bit, 32768 for 16-bit).
template <class T>
void di5AverageWeights(float sigma, float* table);
