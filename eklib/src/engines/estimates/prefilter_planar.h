// Detail layers of a run of planar frames: every frame, plane by plane, is
// replaced by its difference from a 9-tap Gaussian blur of itself (sigma in
// both directions, the blur's own edge rule), so that frames can be compared
// and averaged in their fine structure while the base stays with the centre.
//
//   8-bit:  f = clamp(round((f - G) / 2) + 127, 0, 255), halves to even: flat
//           ground becomes 127, detail is halved and clipped.
//   16-bit: f = sat16(f - G), a signed detail, neither halved nor offset.
//
// frames holds 2n + 1 records, the centre at n; the neighbours are done in
// increasing order and the centre last, so `work` ends holding the blurred
// centre frame (its base layer), which the caller keeps. `work` takes each
// frame's size as it is copied. Scratch images are made per call; a failed
// allocation throws MemoryException before anything of the frames changes
// for that frame. n < 0 does nothing. Returns 1.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
[[nodiscard]] int prefilterPlanar(PlanarImage<T> frames[], int n, PlanarImage<T>& work, float sigma);
inline constexpr auto prefilterPlanar_8uP3 = &prefilterPlanar<uint8_t>;
inline constexpr auto prefilterPlanar_16sP3 = &prefilterPlanar<int16_t>;
