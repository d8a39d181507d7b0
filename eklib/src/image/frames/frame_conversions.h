// Conversions between host frames (4 samples a pixel, alpha first), packed RGB
// buffers and the planar working images.
//
// Readers fill a destination image with the window of its size at (x, y) of a
// source; x and y may be negative. The part inside the source is copied, the
// rest filled by edge replication. Readers return 1, or 0 with nothing
// written for a NULL or unaddressable frame (rowBytes shorter than a row), a
// window that does not overlap the source, or a destination or scratch image
// too small for the window.
//
// Writers write the w x h window at (srcX, srcY) of working images into the
// colour samples 1..3 of a frame's pixels at (x, y), clipped to the frame;
// alpha is never written. They return 0, writing nothing, when (x, y) lies
// outside the frame, the frame cannot be addressed, or the (clipped) window
// is not inside the source images or the scratch; otherwise 1.
//
// 16-bit frames of the frame pipeline hold 0..32767, where the signed and the
// unsigned readings agree. The 16-bit YCbCr conversions there truncate toward
// zero instead of rounding.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// ---- readers ---------------------------------------------------------------------

// A window that runs past the source's bottom copies rows up to the last but
// one and replicates that row in place of the last (also in argbToLumaTile_8u).
template <class T>
[[nodiscard]] int tileFromImage(const Image<T>* src, int x, int y, Image<T>* dst);
inline constexpr auto tileFromImage_8u = &tileFromImage<uint8_t>;
inline constexpr auto tileFromImage_16s = &tileFromImage<int16_t>;

// Studio-range luma in 12-bit fixed point (can be one below the rounded Y of
// the BT.601 conversion).
[[nodiscard]] int argbToLumaTile_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                    Image<uint8_t>* dst);

// BT.601 studio-range YCbCr of the window; tmp holds RGB and covers the window.
[[nodiscard]] int argbToPlanar_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                  PlanarImage<uint8_t>* dst, PlanarImage<uint8_t>* tmp);
// The same into three images of one size and row step (dstY's size is the window).
[[nodiscard]] int argbToPlanes_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                  Image<uint8_t>* dstY, Image<uint8_t>* dstCb, Image<uint8_t>* dstCr,
                                  PlanarImage<uint8_t>* tmp);
// 16-bit: samples read as signed, converted through float with full scale
// 32767, truncated toward zero; tmp covers the part of the window inside the
// frame.
[[nodiscard]] int argbToPlanes_16s(const short* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                   Image<int16_t>* dstY, Image<int16_t>* dstCb, Image<int16_t>* dstCr,
                                   PlanarImage<int16_t>* tmp);

// Rows [y0, y1) of a whole frame into the same rows of three planes of
// exactly the frame's size, for readers that run in row strips: the samples
// argbToPlanes_8u / argbToPlanes_16s give there when reading the frame at
// (0, 0), which are per pixel. tmp covers the frame and a strip uses only its
// own rows of it, so one tmp serves every strip. 0 with nothing written for
// an unaddressable frame, planes or tmp not of (at least) the frame's size,
// 8-bit planes of different steps, or rows not inside the frame.
template <class T>
[[nodiscard]] int argbRowsToPlanes(const T* frame, int rowBytes, int frameW, int frameH, int y0, int y1, Image<T>* dstY,
                                   Image<T>* dstCb, Image<T>* dstCr, PlanarImage<T>* tmp);

// Colour samples 1..3 of the window as float into dst planes 0..2, no colour
// conversion, read as unsigned. tmp is reallocated to dst's size when it differs.
[[nodiscard]] int argbToPlane_8u32f(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                    PlanarImage<float>* dst, Image<uint8_t>* tmp);
[[nodiscard]] int argbToPlane_16u32f(const uint16_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                     PlanarImage<float>* dst, Image<uint16_t>* tmp);

// ---- writers ---------------------------------------------------------------------

// convert != 0: BT.601 YCbCr to RGB through tmp, addressed at (srcX, srcY);
// the three planes share Y's row step. convert == 0: the planes are copied.
[[nodiscard]] int planesToARGB_8u(const Image<uint8_t>* yPlane, const Image<uint8_t>* cbPlane,
                                  const Image<uint8_t>* crPlane, int srcX, int srcY, uint8_t* frame, int rowBytes,
                                  int frameW, int frameH, int x, int y, int w, int h, int convert,
                                  PlanarImage<uint8_t>* tmp);
// convert != 0: through float with full scale 32767, truncated toward zero
// into tmp at its origin (tmp covers w x h).
[[nodiscard]] int planesToARGB_16s(const Image<int16_t>* yPlane, const Image<int16_t>* cbPlane,
                                   const Image<int16_t>* crPlane, int srcX, int srcY, short* frame, int rowBytes,
                                   int frameW, int frameH, int x, int y, int w, int h, int convert,
                                   PlanarImage<int16_t>* tmp);
// convert == 0 copies the whole source into tmp first (tmp reallocated to its
// size when it differs).
[[nodiscard]] int planarToARGB_8u(const PlanarImage<uint8_t>* src, int srcX, int srcY, uint8_t* frame, int rowBytes,
                                  int frameW, int frameH, int x, int y, int w, int h, int convert,
                                  PlanarImage<uint8_t>* tmp);
// Planes 0..2 rounded (ties to even) and saturated into samples 1..3 through
// tmp at (srcX, srcY). The 16-bit writer first bounds the source window at
// 32768.0, in the caller's planes.
[[nodiscard]] int planeToARGB_32f8u(PlanarImage<float>* src, int srcX, int srcY, uint8_t* frame, int rowBytes,
                                    int frameW, int frameH, int x, int y, int w, int h, Image<uint8_t>* tmp);
[[nodiscard]] int planeToARGB_32f16u(PlanarImage<float>* src, int srcX, int srcY, uint16_t* frame, int rowBytes,
                                     int frameW, int frameH, int x, int y, int w, int h, Image<uint16_t>* tmp);

// ---- packed RGB buffers ------------------------------------------------------------
//
// Whole images. Where the buffer is smaller than the planar side, only the
// common part is read or written; a planar destination larger than the buffer
// is completed by edge replication.

// Packed 8-bit RGB (rows rowBytes apart) to BT.601 YCbCr of dst's size; tmp
// holds RGB and covers dst.
void rgbToPlanar_8u(const uint8_t* rgb, int rowBytes, int width, int height, PlanarImage<uint8_t>* dst,
                    PlanarImage<uint8_t>* tmp);
// Planar YCbCr (convert != 0) or raw planes to packed 8-bit RGB with rows of
// 3 x rgbWidth bytes. With convert, tmp covers the source; without, it is
// reallocated to the source's size when it differs.
void planarYCbCrToRGB_8u(const PlanarImage<uint8_t>* src, uint8_t* rgb, int rgbWidth, int rgbHeight, int convert,
                         PlanarImage<uint8_t>* tmp);
// Packed 16-bit RGB (rows rowSamples samples apart, negative samples read as
// 0) to analog YUV of dst's size.
void rgbToPlanarYuv_16s(const short* rgb, int rowSamples, int srcW, int srcH, PlanarImage<int16_t>* dst);
// Planar analog YUV (convert != 0, RGB bounded at 32767) or raw planes to
// packed 16-bit RGB with rows of 3 x dstWidth samples.
void yuvPlanarToRgb_16s(const PlanarImage<int16_t>* src, short* dst, int dstWidth, int dstHeight, int convert);
