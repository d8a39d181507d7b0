// Range clamps of reconstructed three-plane pixels: a pixel whose luma leaves
// the range of the source pixels it was made between is replaced, on all three
// planes, by a fallback or by the nearer bound. The bound is always a whole
// source pixel, so colour stays consistent with the luma decision.
//
// Nothing is validated: the images reach over the windows named below.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// Over dst's size, with u = src(x, y) and v = src(x, y + 1) on plane 0 (src
// needs one row below the window): hi = max(u, v) + t and lo = min(u, v) - t
// (saturated); where dst.p0 > hi, then where dst.p0 < lo (on dst as it is
// then), dst takes the three planes of fallback(x, y). dst is read at its
// origin. t = 255 never replaces; t = 0 replaces every pixel outside the
// closed range. lo, hi and the mask end holding the bounds and the last
// comparison. Returns 0.
[[nodiscard]] int revertOutsideLineRange_8uP3(uint8_t tolerance, const PlanarImage<uint8_t>& src,
                                              const PlanarImage<uint8_t>& fallback, int x, int y,
                                              PlanarImage<uint8_t>& dst, Image<uint8_t>& lo, Image<uint8_t>& hi,
                                              Image<uint8_t>& mask);

// Over width x height, all images at (x, y): s1 = src(x + j, y + r) and s2 its
// right neighbour (H, one column of margin) or the pixel below (V, one row of
// margin); the pair ordered by luma (s1 first on equal luma). A dst pixel
// whose luma is below the darker's takes the darker pixel, else one above
// the brighter's takes the brighter; a luma equal to a bound stays.
void clampToPairH_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst, int x, int y, int width,
                       int height);
void clampToPairV_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst, int x, int y, int width,
                       int height);
