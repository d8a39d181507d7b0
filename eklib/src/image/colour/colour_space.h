// The colour-space library: BT.601 studio-range YCbCr and analog YUV, on host
// frames, float planes and 16-bit images.
//
// Routines return 1 on success; the other results are stated. A scratch
// allocation that fails throws MemoryException before anything is written.
// Nothing is kept between calls.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// ---- host frames, in place ------------------------------------------------------
//
// A host frame holds 4-sample pixels, alpha first, rows rowBytes apart. Mode 0:
// 8-bit samples; mode 1: 16-bit samples read as unsigned with 32768 as full
// scale (results are bounded to 0..32768); mode 2: nothing to do. Alpha is
// never read or written, nor anything outside the width x height pixels.
//
// Results: 1 for modes 0 to 2 (also for a frame of width or height 0, left
// alone); 0 for any other mode and for a frame that cannot be addressed
// safely (NULL data, a negative size, rowBytes shorter than a row, or 16-bit
// samples that are not 2-byte aligned), untouched in every case.
[[nodiscard]] int ayCbCr2Argb(int mode, void* frame, int rowBytes, int width, int height);
[[nodiscard]] int argb2AyCbCr(int mode, void* frame, int rowBytes, int width, int height);

// The mode-1 bodies, with the same checks and results.
[[nodiscard]] int ayCbCr2Argb_16u(void* frame, int rowBytes, int width, int height);
[[nodiscard]] int argb2AyCbCr_16u(void* frame, int rowBytes, int width, int height);

// ---- studio-range YCbCr on float planes, in place --------------------------------
// Scaled to the sample range hi - lo (every caller passes lo = 0). Not clamped.
[[nodiscard]] int yCbCr2Rgb_32f_P3(PlanarImage<float>* img, float lo, float hi);
[[nodiscard]] int rgb2YCbCr_32f_P3(PlanarImage<float>* img, float lo, float hi);

// ---- analog YUV --------------------------------------------------------------------
// The float routines convert the rectangle of src into the same rectangle of
// dst and return 0, writing nothing, unless it lies within both images (x and y
// not negative, x + width and y + height inside). Not clamped.
[[nodiscard]] int rgb2Yuv_32f_C3P3(const Image<float, 3>* src, PlanarImage<float>* dst, const Rect& rect);
[[nodiscard]] int yuv2Rgb_32f_P3C3(const PlanarImage<float>* src, Image<float, 3>* dst, const Rect& rect);

// The 16-bit wrappers go through float and round to nearest (ties to even)
// with saturation. dst is reallocated to the source's size when it differs;
// its pixels outside the rectangle are set to 0. A rectangle outside the
// source leaves dst untouched. They return 1.
// Unsigned RGB in, signed planar YUV out.
[[nodiscard]] int rgb2Yuv_16u_C3P3(const Image<uint16_t, 3>* src, PlanarImage<int16_t>* dst, const Rect& rect);
// In place on interleaved signed 16-bit samples, saturated to -32768..32767.
[[nodiscard]] int yuv2Rgb_16s_C3(short* data, int rowBytes, int width, int height);
// Signed planar YUV in; RGB bounded above at 32767, signed or unsigned out.
[[nodiscard]] int yuv2Rgb_16s_P3C3(const PlanarImage<int16_t>* src, Image<int16_t, 3>* dst, const Rect& rect);
[[nodiscard]] int yuv2Rgb_16s16u_P3C3(const PlanarImage<int16_t>* src, Image<uint16_t, 3>* dst, const Rect& rect);
