// The edge map: one operation over a planar float Y/Cb/Cr image that sharpens
// the luma with EnhEdge, smooths and shifts the chroma, and corrects colour
// bleeding (chroma spread across a luma edge) by giving each pixel near a
// luma edge the chroma of the neighbour whose smoothed luma best matches its
// own luma.
#pragma once

#include <cstdint>

#include "image/edge/enh_edge.h"
#include "image/core/image.h"

// All settings of one edge-map call. The luma settings are those of the
// EnhEdge base (sigmaX, sigmaY, eps, gain, offset); users overwrite any field
// after construction, eps included (a value written there bypasses the
// constructor's floor).
struct EdgeMapParams : EnhEdge {
  EdgeMapParams() : EnhEdge(1.5f, 1.5f, 0.01f, 1.0, 1.0) {}

  float bleedRadiusX = 2.0f;    // colour-bleed window, horizontal
  float bleedRadiusY = 2.0f;    // colour-bleed window, vertical
  float bleedThreshold = 0.01f; // pixels whose luma is this close to its smoothing keep their chroma
  float prefilterX = 1.0f;      // chroma prefilter sigmas
  float prefilterY = 1.0f;
  int32_t shiftX = 0;           // chroma shift in pixels, right positive
  int32_t shiftY = 0;           // down positive

  // The three bleed settings in the order fixColorBleed_32f takes them.
  void bleedSettings(float out[3]) const {
    out[0] = bleedRadiusX;
    out[1] = bleedRadiusY;
    out[2] = bleedThreshold;
  }
};

// Processes three equally sized planes in place, in this order:
// 1. luma: EnhEdge when offset > 1 or gain > 1 (float) or a sigma > 0.45;
// 2. chroma prefilter: gauss7_32f on cb and cr when a prefilter sigma > 0.4;
// 3. chroma shift: shiftX, shiftY clamped to -7..7 (written back into the
//    record); new(x, y) = old(clamp(x - shiftX), clamp(y - shiftY));
// 4. colour bleeding: fixColorBleed_32f when a bleed radius > 0.4.
// Returns 1, or 0 with nothing touched when cb or cr is not of y's size.
[[nodiscard]] int edgeMap(EdgeMapParams& params, Image<float>& y, Image<float>& cb, Image<float>& cr);

// settings: bleedRadiusX, bleedRadiusY, bleedThreshold. outCb and outCr take
// y's size (reallocated when it differs). Window radii rx = trunc(radiusX +
// 0.4), ry likewise, cut to 0..6. Over the interior (rx .. w-rx-1, ry ..
// h-ry-1) each pixel p takes the chroma of the offset (dx, dy), scanned dy
// then dx from the negative end, whose |S(p + d) - y(p)| x (1 + 0.3 (|dx| +
// |dy|) / (rx + ry)) is the first strict minimum, S being y smoothed by
// gauss7_32f with the two radii; unless |S(p) - y(p)| < threshold, when it
// keeps its own. Other pixels keep their chroma. The outputs may be any of
// the inputs. Returns 1, or 0 with nothing touched when cb or cr is not of
// y's size.
[[nodiscard]] int fixColorBleed_32f(const float settings[3], const Image<float>& y, const Image<float>& cb,
                                    const Image<float>& cr, Image<float>& outCb, Image<float>& outCr);
