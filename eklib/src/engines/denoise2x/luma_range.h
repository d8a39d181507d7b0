// Luma range checks of half-pixel phase images: a phase sample whose luma
// leaves the range of the source pixels around its sample point is put back
// to a fallback pixel.
//
// The bounds come from the source pixels that surround the sample point of a
// phase: the vertical pair (x, y), (x, y + 1) for phase (0,1), the
// horizontal pair (x, y), (x + 1, y) for phase (1,0), the 2x2 block (x, y),
// (x + 1, y), (x, y + 1), (x + 1, y + 1) for phase (1,1). A bound is a whole
// source pixel (its three planes): for hi the neighbour of highest luma, for
// lo the one of lowest luma, the earlier neighbour in that order winning a
// tie; then raised (hi) or lowered (lo) by the margin on every plane,
// saturated to 0..255.
//
// Window: its size is lo's; it starts at (x, y) in the source, fallback and
// phase images and at (0, 0) in lo, hi and the mask. Every image is
// addressed through its own row step. The source holds one column right of
// and one row below the window; every record reaches over the window. Each
// step is a whole-window primitive (copies, comparisons into the mask, copies
// under the mask, saturated additions of a constant).
//
// Results: 1; 0 with nothing written when a record has no data, the mask is
// smaller than lo, hi is smaller than lo (the bound routines: of another
// size), or x or y is negative.
#pragma once

#include <cstdint>

#include "image/core/image.h"

int lumaRangeV_8uP3(const PlanarImage<uint8_t>& src, int x, int y, uint8_t margin, PlanarImage<uint8_t>& lo,
                    PlanarImage<uint8_t>& hi, Image<uint8_t>& mask);
int lumaRangeH_8uP3(const PlanarImage<uint8_t>& src, int x, int y, uint8_t margin, PlanarImage<uint8_t>& lo,
                    PlanarImage<uint8_t>& hi, Image<uint8_t>& mask);
int lumaRange2x2_8uP3(const PlanarImage<uint8_t>& src, int x, int y, uint8_t margin, PlanarImage<uint8_t>& lo,
                      PlanarImage<uint8_t>& hi, Image<uint8_t>& mask);

// Every window pixel of img whose luma is above hi's, then every one whose
// luma is below lo's (on img as the first step left it), takes all three
// planes of fallback's pixel at the same position; the rest stays. img is
// changed in place.
int revertOutsideLumaRange_8uP3(const PlanarImage<uint8_t>& fallback, PlanarImage<uint8_t>& img, int x, int y,
                                const PlanarImage<uint8_t>& lo, const PlanarImage<uint8_t>& hi, Image<uint8_t>& mask);
