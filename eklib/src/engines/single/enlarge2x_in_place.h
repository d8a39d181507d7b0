// A packed RGB picture enlarged 2x inside the buffer that holds it: the
// single-frame member of the 2x engines.
//
// The buffer holds w x h pixels of three samples (R, G, B), rows of exactly
// 3w samples. On entry the picture occupies its top-left w2 x h2 pixels
// (w2 = w / 2, h2 = h / 2) with the buffer's row pitch; on return the buffer's
// top-left 2w2 x 2h2 pixels hold the enlargement and, for an odd w or h, the
// last column or row keeps its bytes.
//
// The picture is converted to planes (8-bit: BT.601 studio-range YCbCr;
// 16-bit: analog YUV, negative samples read as 0), enlarged by the four-phase
// refinement (four_phase_refine.h: sigma, weight and clampAgain go to it
// unchanged), and written back:
//   - sharp above 1.01 (compared in double precision): the enlargement is
//     sharpened in luma/chroma by the edge front-end (offset sharp, details
//     0.0001, radius both ways, gain crisp, prefilter 1, no shift, bleed
//     radius 1.5 both ways, bleed threshold 0.5) and then converted to RGB;
//   - otherwise (also NaN): converted to RGB, or with rawPlanes non-zero
//     written as the luma/chroma samples themselves.
// The 16-bit samples are 0 to 32767 in use.
//
// The phases' outer 3 samples, which the spatial estimate does not reach, hold
// the bilinear enlargement (the last column and row: the nearest sample).
//
// Returns 1; 0 with the buffer untouched for a NULL buffer, sigma or weight,
// a negative size, or two rows too long for a 32-bit byte step. A picture with
// w2 or h2 of 0 leaves the buffer as it is (1). A failed allocation throws
// MemoryException; the buffer may then already be partly rewritten.
#pragma once

#include <cstdint>

[[nodiscard]] int enlarge2xInPlace_8uC3(unsigned char* data, int w, int h, const float* sigma, const float* weight,
                                        float sharp, float radius, float crisp, int clampAgain, int rawPlanes);
[[nodiscard]] int enlarge2xInPlace_16sC3(short* data, int w, int h, const float* sigma, const float* weight,
                                         float sharp, float radius, float crisp, int clampAgain, int rawPlanes);
