// Directional multi-scale denoising of float and 16-bit images.
//
// Splits: see gauss_split.h.
//
// ---- the joint directional denoiser ------------------------------------------
//
// mrwldn4scale_32fRGB_P3IR(image, thr, gain, gHi, gLo, K, L) denoises and
// sharpens three float planes in place:
//   - base split at sigma[0]: P = low-pass, H = residue;
//   - per orientation k < K: the residue through the line and edge kernels
//     of the bank (K = 4: 7 x 7, K = 8: 9 x 9), over the interior (the image
//     less 8 pixels a side), and each response cut into L bands by splits at
//     sigma[1..L-1] (scale 0 coarsest; the last band is what the splits
//     leave);
//   - per band pair (line U, edge V) at scale s a gain jointly over the planes
//       G = min(max(sum over c of (|U_c| + |V_c| - thr_c) * f_c, gLo), gHi[s])
//       f_c = 0.3333333 / max(thr_c gain_c, 1e-15), thr_c = thr[3 s + c],
//       gain_c = gain[3 s + c], each step in single precision;
//     and P_c += G U_c on the interior (sums over c in the order 0, 1, 2);
//   - the image becomes P.
// sigma by L: 2: {4.0, 1.5}; 3: {5.0, 2.2, 1.0}; 4 and any other L (which
// then acts as 4): {6.0, 3.0, 1.5, 0.75}. thr and gain hold L x 3 values
// (scale-major), gHi L values.
//
// Results: 0 with the image untouched and nothing allocated when width or
// height is 24 or less (tested first) or K is neither 4 nor 8; otherwise 1.
// Allocation failure throws MemoryException; the work planes are made first,
// so the image is then unchanged.
//
// The work planes start at zero. Pixels that no step writes (the frame of
// the interior, the columns a Gaussian cannot reach) then hold zeros, never
// stale memory; the low-pass is 0 within half the base kernel of the left
// and right edges. An output pixel at least M from every edge depends only on
// input within M of it: M = 13, 17, 21 for L = 2, 3, 4 with K = 4, and 14,
// 18, 22 with K = 8.
//
// Threads: the planes, the two kernels and the rows of the gain step are
// spread over a team of at most three; the result is the same with any
// number of threads, and concurrent calls on different images do not
// interfere.
//
// ---- variants ------------------------------------------------------------------
//
// The same steps on the calling thread, with these differences:
//   wldn4scale_16sP3  three 16-bit planes: the median of `medianMode` (1..4,
//                     others none) first, in place, then a float working
//                     copy; splits by guassLPFHPF_tmp; the result rounded
//                     (ties to even) and saturated back to 16 bits.
//   wldn4scale_32f    one float plane, itself the residue; splits by
//                     guassLPFHPF_32f; thr, gain: L values; gain of one plane
//                     G = (|U| + |V| - thr[s]) * (1 / max(thr[s] gain[s], 1e-15)).
//   wldn4scale_16s    one 16-bit plane: median, float working copy, as
//                     wldn4scale_32f, result rounded and saturated.
// Results and refusals as above; the refusals come before the median.
#pragma once

#include <cstdint>

#include "filters/wavelet/directional_banks.h"
#include "filters/wavelet/gauss_split.h"
#include "image/core/image.h"

[[nodiscard]] int mrwldn4scale_32fRGB_P3IR(PlanarImage<float>& image, const float* thr, const float* gain,
                                           const float* gHi, float gLo, int K, int L);

[[nodiscard]] int wldn4scale_16sP3(PlanarImage<int16_t>& image, int medianMode, const float* thr, const float* gain,
                                   const float* gHi, float gLo, int K, int L);
[[nodiscard]] int wldn4scale_32f(Image<float>& image, const float* thr, const float* gain, const float* gHi, float gLo,
                                 int K, int L);
[[nodiscard]] int wldn4scale_16s(Image<int16_t>& image, int medianMode, const float* thr, const float* gain,
                                 const float* gHi, float gLo, int K, int L);
