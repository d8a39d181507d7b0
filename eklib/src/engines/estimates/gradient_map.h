// Local contrast of a frame's luma: the mean of the horizontal and the
// vertical mean absolute difference of each sample to its four neighbours.
//
// Over out's size, p = src(x, y) on plane 0:
//   out = mean(mean(|p - left|, |p - right|), mean(|p - up|, |p - down|))
// each mean a halving sum rounded to nearest with ties to even; 16-bit
// differences saturate before they are made absolute (at most 32767). A
// flat image gives 0; a lone 255 on 0 gives 255 at itself and 64 at its four
// neighbours. The window needs one sample of margin on every side inside
// src; nothing is validated. Returns 1.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// scratch1 and scratch2 reach over out's size.
template <class T>
[[nodiscard]] int gradientMap(const PlanarImage<T>& src, int x, int y, Image<T>& out, Image<T>& scratch1,
                              Image<T>& scratch2);

inline constexpr auto gradientMap_8u = &gradientMap<uint8_t>;
// The 16-bit member makes its own scratch (MemoryException when it cannot).
[[nodiscard]] int gradientMap_16s(const PlanarImage<int16_t>& src, int x, int y, Image<int16_t>& out);
