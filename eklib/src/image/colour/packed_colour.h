// In-place colour operations on interleaved 8-bit 3-channel images (rows
// `step` bytes apart).
#pragma once

#include <cstdint>

// The primitives' 8-bit analog YUV conversions (vpp/colour.h), in place over
// width x height. Return 1; 0 with nothing written for NULL data, a negative
// size or a step shorter than a row.
[[nodiscard]] int yuv2Rgb_8u_C3(uint8_t* data, int step, int width, int height);
[[nodiscard]] int rgb2Yuv_8u_C3(uint8_t* data, int step, int width, int height);

// Scales the second and third channel about 128: c' = (c f + 128 (32 - f))
// / 32 with f = trunc(32 a) for the second channel and trunc(32 b) for the
// third, the product and the sum saturated to 16 bits, the quotient rounded
// to nearest with ties to even and saturated to 0..255. A neutral chroma
// (128) stays neutral at every factor, and a factor of 1 keeps every sample.
// The first channel is left as it is. A factor outside what 16 bits hold (or
// NaN) is held to that range (NaN as 0). Returns 1; 0 with nothing written for
// NULL data, a negative size or a step shorter than a row.
[[nodiscard]] int scaleChroma_8u_C3(uint8_t* data, int step, int width, int height, float a, float b);
