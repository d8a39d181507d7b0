// 2-D filter with a square float kernel that is point symmetric (even) or
// point antisymmetric (odd) about its centre: k[n-1-j][n-1-i] = s k[j][i],
// s = +1 or -1. Such a kernel pairs every tap with its mirror, so a pixel
// costs one multiplication per pair instead of one per tap.
//
// The filter is a convolution with the anchor at the centre a = n / 2:
//
//   dst(x, y) = sum over j, i < n of k[j][i] * src(x + a - i, y + a - j)
//
// summed in this order, in single precision without contraction:
//
//   acc = k[a][a] * src(x, y)
//   for every tap t = j n + i before the centre (t < a n + a), in order:
//     acc = acc + k[j][i] * (src(x + a - i, y + a - j) +- src(x - a + i, y - a + j))
//
// with + for an even kernel and - for an odd one. Only the taps before the
// centre and the centre itself are read; the rest of the kernel is implied by
// the symmetry. For an even kernel the result equals the correlation with
// the kernel; for an odd one it is the negated correlation.
//
// `src` points at the source pixel under dst's first pixel; the a columns and
// rows around the region must be readable. Only the region is written; dst
// must not overlap src.
//
// Status: kNullPtrErr, kSizeErr (region below 1 x 1), kMaskSizeErr (n even,
// below 1 or above 17).
#pragma once

#include "vpp/core.h"

namespace vpp {

enum class KernelParity { Even, Odd };

// The fast path: vectors of eight pixels on processors with AVX, else of
// four where the build has SSE2.
int filterPointSymmetric_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel,
                             int n, KernelParity parity);

// The fast path without AVX, whatever the processor (for the tests).
int filterPointSymmetricSse2_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi,
                                 const float* kernel, int n, KernelParity parity);

// The scalar definition the fast paths must agree with bit for bit.
int filterPointSymmetricRef_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi,
                                const float* kernel, int n, KernelParity parity);

}  // namespace vpp
