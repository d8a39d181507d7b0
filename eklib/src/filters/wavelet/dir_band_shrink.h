// Directional shrinkage of one detail band of 16-bit planes, in place.
//
// The plane is split into a 9-tap Gaussian low band (gauss9_16s with
// sigma[0] across, sigma[1] down) and the detail band; the detail band goes
// through the K line/edge kernel pairs of the directional bank (K = 4: 7 x 7,
// K = 8: 9 x 9) over the interior (the plane less 8 pixels a side). Per
// orientation k and pixel, with E the line response, O the edge response and
// M = |E| + |O|:
//
//   G = min(max(sum over planes c of (M_c - thr_c) * f_c, gLo), ceiling)
//
// (a NaN there becomes gLo), and the band is rebuilt from the G_k and E_k:
//   plain:    R_c = sum_k G_k E_kc
//   weighted: R_c = amount mix Q sum_k T'_k G_k E_kc, Q = sum_k T'_k G_k /
//             (1e-20 + sum_k T'_k^2), T'_k = w_k sum_c M_kc, plus
//             amount (1 - mix) sum_k G_k E_kc when mix < 0.99.
// Every product and sum is one single-precision step in that order.
//
// One plane (dirBandShrink_16s, dirBandShrinkW_16s):
//   f = 1 / (gain thr) plain, 1 / (3 thr + 1e-10) weighted; ceiling gHi
//   plain, 1 weighted. Split only when sigma[0] >= 0.2. The interior becomes
//   low + round(R) in saturating 16-bit steps (round(R) alone without the
//   split); the frame keeps what the median left.
// Three planes (dirBandShrink_16sP3, dirBandShrinkW_16sP3):
//   f_c = 0.33333334 / max(thr_c gain_c, 1e-15); ceiling gHi plain, amount
//   weighted. Split when sigma[0] >= 0.2 or sigma[1] >= 0.2. Plain: the whole
//   plane becomes round(low + R) in float (the frame: the low band, or 0
//   without the split). Weighted: round(R), the frame 0, then the interior
//   plus the low band in saturating 16-bit steps.
// Rounding is to nearest, ties to even, saturated to -32768..32767; a NaN
// (which non-finite settings can make) becomes 0.
//
// Before anything else the median of medianMode (1..4; others none) runs on
// the image in place.
//
// Results: 1 processed; 0, image untouched, for a width or height of 16 or
// less, K neither 4 nor 8, a NULL sigma, thr, gain or weight pointer, and
// (plain one-plane form) thr < 1e-20 with gain < 0.5. Allocation failure
// throws MemoryException; every work image is made before the median, so the
// image then holds its input.
//
// Calls on different images may run at the same time; each runs on the
// calling thread.
#pragma once

#include <cstdint>

#include "image/core/image.h"

[[nodiscard]] int dirBandShrink_16s(Image<int16_t>& img, const float* sigma, int medianMode, float thr, float gain,
                                    float gHi, float gLo, int K);
[[nodiscard]] int dirBandShrinkW_16s(Image<int16_t>& img, const float* sigma, int medianMode, float thr, float amount,
                                     float mix, const float* orientWeight, float gLo, int K);

[[nodiscard]] int dirBandShrink_16sP3(PlanarImage<int16_t>& img, const float* sigma, int medianMode, const float* thr,
                                      const float* gain, float gHi, float gLo, int K);
[[nodiscard]] int dirBandShrinkW_16sP3(PlanarImage<int16_t>& img, const float* sigma, int medianMode, const float* thr,
                                       const float* gain, float amount, float mix, const float* orientWeight, float gLo,
                                       int K);
