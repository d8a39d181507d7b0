// The candidate pairs of the five-field averaging deinterlace kernels: per
// pixel two samples of two fields placed point-symmetrically about it, their
// mean as the candidate and their mismatch as its cost.
//
// For every (x, y) of the output size, with
//   c = (x0 + x, y0 + y),  p = (x0 + x - dx, y0 + y + dyP),
//   q = (x0 + x + dx, y0 + y + dyQ):
//   pair_k(x, y) = (Q_k(q) + P_k(p)) / 2 on the three planes, rounded to
//   nearest with ties to even.
// Own-line pairs (the pixel itself is known, Fc):
//   cost = (|Y(Q)(q) - Y(Fc)(c)| + |Y(P)(p) - Y(Fc)(c)|) / 2, the sum not
//   saturated, halved with ties to even.
// Missing-line pairs (the pixel is estimated; `reference` is the blurred
// estimate, blurredP and blurredQ the blurred lumas of P and Q):
//   cost       = min(max, |blurredQ(q) - reference(c)| + |blurredP(p) - reference(c)|)
//   difference = |Y(Q)(q) - Y(P)(p)|
// Y is plane 0. 16-bit samples (0..32767) are compared as unsigned 16-bit
// values and every cost and difference is held to 0..32767 (max = 32767;
// 8-bit: 255), so a cost always indexes a weight table.
//
// The outputs are written from (0, 0) over the cost image's size (the
// difference image's for the missing-line pairs); pair covers it. Nothing is
// checked: the calling kernel keeps every read inside its fields.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
void ownLinePair(const PlanarImage<T>& centre, const PlanarImage<T>& p, const PlanarImage<T>& q, int x0, int y0,
                 int dx, int dyP, int dyQ, Image<T>& cost, PlanarImage<T>& pair);
template <class T>
void missingLinePair(const PlanarImage<T>& p, const PlanarImage<T>& q, const Image<T>& reference,
                     const Image<T>& blurredP, const Image<T>& blurredQ, int x0, int y0, int dx, int dyP, int dyQ,
                     Image<T>& difference, Image<T>& cost, PlanarImage<T>& pair);

inline constexpr auto ownLinePair_8uP3 = &ownLinePair<uint8_t>;
inline constexpr auto ownLinePair_16sP3 = &ownLinePair<int16_t>;
inline constexpr auto missingLinePair_8uP3 = &missingLinePair<uint8_t>;
inline constexpr auto missingLinePair_16sP3 = &missingLinePair<int16_t>;
