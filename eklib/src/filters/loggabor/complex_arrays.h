// Sample-array routines of the frequency-domain denoiser: tapers, magnitude
// histograms and conversions between real and complex planes. Pointers, row
// steps in bytes, sizes as (width, height), rectangles as (x, y, w, h).
#pragma once

#include <cstdint>

#include "image/core/image.h"

// Samples outside rect are multiplied by the window of the distance d (1..n)
// to it, rows above and below first, then columns left and right (a corner
// takes both factors); d > n multiplies by 0. n = 16 uses the fixed table
// 1 - (d/16)^2 to four decimals, other n the same formula unrounded.
void taperOutside_32f(float* data, int step, Size size, Rect rect, int n);
// Complex samples outside rect times max(0, 1 - d slope).
void taperOutside_32fc(Complex32f* data, int step, Size size, Rect rect, float slope);
// data *= scale in place, then hist[trunc, saturated to 0..255] += 1 per
// sample; the bins are written to bins.
void accumulateHistogram_32f(float* data, int step, Size size, float scale, uint32_t hist[256], uint8_t* bins,
                             int binStep);
void realPart_32fc(const Complex32f* src, int srcStep, float* dst, int dstStep, Size size);
void imagPart_32fc(const Complex32f* src, int srcStep, float* dst, int dstStep, Size size);
// dst = a b (real times complex).
void mulRealComplex_32f32fc(const float* a, int aStep, const Complex32f* b, int bStep, Complex32f* dst, int dstStep,
                            Size size);
void mulComplexByReal_32fc(const float* a, int aStep, Complex32f* b, int bStep, Size size);
void realToComplex_32f(const float* src, int srcStep, Complex32f* dst, int dstStep, Size size);
