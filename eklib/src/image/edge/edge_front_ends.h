// The edge front-ends: caller frames of 8-bit, 16-bit or 32-bit samples
// sharpened in place through float planes.
//
// The twelve settings of the edge map, in the order every front-end but the
// single-channel one takes them, and the record fields they set:
//   sharp -> offset, details -> eps (no floor), radiusX -> sigmaX,
//   radiusY -> sigmaY, crisp -> gain, prefilterX, prefilterY, shiftX, shiftY,
//   bleedRadiusX, bleedRadiusY, bleedThreshold
// followed by one integer that is accepted and not used. A details value at
// or below 0 is used as 1e-5 (the floor of EnhEdge), so flat regions stay
// defined.
//
// Arguments that cannot be addressed safely (a NULL frame, a negative size,
// rows shorter than a row of pixels, a pixel stride too small for the
// samples it must hold, misaligned 16-bit or 32-bit samples) are rejected:
// the result is 0 and the frame is untouched. A width or height of 0 does
// nothing and answers 1. A failed allocation throws MemoryException.
#pragma once

#include <cstdint>

// An interleaved 4-sample AYCbCr frame (alpha first) in place: 8-bit samples
// (is16 0, scale 1/255) or 16-bit samples read as unsigned with full scale
// 32768 (is16 1). Y, Cb and Cr go through the edge map as planes with an
// 8-pixel replicated margin; they come back multiplied by the single-precision
// reciprocal of the scale, rounded to nearest (ties to even) and saturated
// (16-bit: cut at 32768 first). Alpha is never touched. Returns 1, or 0 for
// an is16 other than 0 and 1 or a rejected frame.
[[nodiscard]] int enhanceEdges_AYCbCr(int is16, void* data, int rowBytes, int width, int height, double sharp,
                                      double details, double radiusX, double radiusY, double crisp, double prefilterX,
                                      double prefilterY, int shiftX, int shiftY, double bleedRadiusX,
                                      double bleedRadiusY, double bleedThreshold, int extra);

// One channel of a frame of `pixelStride` (1, 3 or 4) samples a pixel, from
// `channel` (its sample in the first pixel), through EnhEdge(radiusX,
// radiusY, details) with offset sharp and gain crisp, on a plane with an
// 8-pixel replicated margin. 8-bit samples scale by 1/255 and back by 255;
// 16-bit samples (unsigned) by 1/32768 and back by 32768, cut at 32768;
// rounded to nearest (ties to even), saturated. The frame's other samples are
// never touched. Returns 1, or 0 for an is16 other than 0 and 1, a stride
// other than 1, 3 and 4, or a rejected frame.
[[nodiscard]] int enhanceEdges_C1(int is16, void* channel, int pixelStride, int rowBytes, int width, int height,
                                  double sharp, double details, double radiusX, double radiusY, double crisp);

// ---- variants for other layouts: no margin unless stated, results truncated
// toward zero after the bounds given.

// Interleaved R, G, B of 8-bit (is16 0) or 16-bit unsigned samples, rows
// rowStep samples apart; x 1/256 or 1/32768, analog Y, U, V planes through the
// edge map and back to RGB, x 256 or 32768, bounded to 0..255 or 0..32767.
[[nodiscard]] int enhanceEdges_RGB(int is16, void* data, int rowStep, int width, int height, double sharp,
                                   double details, double radiusX, double radiusY, double crisp, double prefilterX,
                                   double prefilterY, int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY,
                                   double bleedThreshold, int extra);

// Interleaved 16-bit signed channels 0, 1, 2 as luma and chroma; x 1/65536 and
// back x 65536, bounded to -32767..32767.
[[nodiscard]] int enhanceEdges_16s_P3(int16_t* data, int rowBytes, int width, int height, double sharp, double details,
                                      double radiusX, double radiusY, double crisp, double prefilterX,
                                      double prefilterY, int shiftX, int shiftY, double bleedRadiusX,
                                      double bleedRadiusY, double bleedThreshold, int extra);

// Interleaved 32-bit signed channels 0, 1, 2, 8-pixel replicated margin;
// x 1/65536 and back x 65536, saturated to the 32-bit range.
[[nodiscard]] int enhanceEdges_32s_C3(int32_t* data, int rowBytes, int width, int height, double sharp, double details,
                                      double radiusX, double radiusY, double crisp, double prefilterX,
                                      double prefilterY, int shiftX, int shiftY, double bleedRadiusX,
                                      double bleedRadiusY, double bleedThreshold, int extra);

// Bytes 0, 1, 2 of pixels `pixelBytes` (at least 3) apart; x 0.0039200312
// (the float nearest 1/255.1) and back x 255.1 (float), bounded to 0..255.
[[nodiscard]] int enhanceEdges_8u_P3(uint8_t* data, int pixelBytes, int rowBytes, int width, int height, double sharp,
                                     double details, double radiusX, double radiusY, double crisp, double prefilterX,
                                     double prefilterY, int shiftX, int shiftY, double bleedRadiusX,
                                     double bleedRadiusY, double bleedThreshold, int extra);
