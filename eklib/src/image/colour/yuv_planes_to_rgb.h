// Three float planes Y, U, V (8-bit scale, 0..255) to a packed 8-bit RGB
// image, with a luma gain and offset, a chroma gain around 128, a region of
// interest and a horizontal or vertical stretch by a pixel aspect factor.
#pragma once

#include <cstdint>

#include "image/core/image.h"

struct YuvToRgbParams {
  float yOffset;     // added to the luma after the gain
  float yGain;       // luma factor
  float chromaGain;  // factor of both chroma planes around 128
  float uCentre;     // centre of the U plane in units of 128 (1.0: U is centred at 128)
  float aspect;      // output stretch: above 1 widens, below 1 heightens
  Rect roi;          // region of the planes; a zero width or height means the whole Y plane
};

// yOffset 0; yGain, chromaGain, uCentre and aspect 1; roi (0, 0, 0, 0).
void initYuvToRgbParams(YuvToRgbParams* p);

// For the w x h region R (roi, or all of Y) of the three planes, read from
// R's origin with each plane's own step:
//   Y' = Y yGain + yOffset, U' = U chromaGain + 128 (1 - chromaGain uCentre),
//   V' = V chromaGain + 128 (1 - chromaGain),
// one single-precision product and sum a sample, each rounded to 8 bits
// (nearest, ties to even, saturated), then converted to RGB with the 8-bit
// analog YUV conversion of the primitives (16.16 fixed point, floor,
// saturation). When |aspect - 1| <= 0.0001 dst becomes w x h; otherwise the
// RGB image is resized by cubic interpolation to (trunc(w aspect), h) with
// factors (aspect, 1) when aspect >= 1, else to (w, trunc(h / aspect)) with
// factors (1, 1 / aspect); sizes in single precision, factors in double. dst
// is allocated anew when it has no pixels or another size.
//
// Returns 1; 0, with dst untouched, when p, a plane or dst is NULL or holds
// no pixels, the region is empty or negative or reaches outside one of the
// planes, aspect is not a positive finite number, or the output size does not
// fit an int. A failed allocation throws MemoryException (dst may then have
// been released).
[[nodiscard]] int yuvPlanesToRgb_32f8u(const YuvToRgbParams* p, const Image<float>* Y, const Image<float>* U,
                                       const Image<float>* V, Image<uint8_t, 3>* dst);
