// EnhEdge: edge-adaptive sharpening of one float plane.
//
// The working image W (the source, or the source resampled by scaleX,
// scaleY) is split into a base layer, its separable 7-tap Gaussian (sigmaY
// down the columns, then sigmaX along the rows; a pass whose sigma is at or
// below 0.4 copies), and a detail layer W - base. Each pixel's detail is added
// back amplified by
//   min(gain x ratio, limit) + offset        (the bound only when limit < 99)
//   ratio = min(dilate3x3(W) - W, W - erode3x3(W)) / (blurred range + eps)
// where the range dilate - erode is blurred with twice the sigmas (that blur
// always runs). The factor is `offset` at a local extreme and rises inside an
// edge transition.
//
// Borders: base equals W on the three-pixel frame, so the output does too;
// the dilation and erosion take W on their one-pixel frame; the range blur
// keeps the unblurred range in its three outer columns, and in the rows its
// vertical pass cannot reach it is the range blurred along the rows only
// (every value is defined and finite).
//
// A non-positive or NaN eps (a caller may write the field directly) is taken
// as the floor 1e-5, so a flat region, where the range is 0, divides by a
// positive number.
//
// process() runs in horizontal strips on the OpenMP team (serially inside a
// parallel region); every strip does the same single-precision steps as the
// whole-image sequence, so results do not depend on the thread count. The
// object itself is used by one thread at a time.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// A sharpening gain takes effect only above 1.05 (compared in double): the
// detail prefilters and the edge sharpening of the enlarged luma share this
// gate, so a slider at 1.05 leaves every stage alone.
[[nodiscard]] inline bool sharpens(float gain) { return static_cast<double>(gain) > 1.05; }

class EnhEdge {
 public:
  // eps below 1e-5 is stored as 1e-5; gain 0, limit 1000, offset 1.
  EnhEdge(float sigmaX, float sigmaY, float eps, double scaleX, double scaleY);
  virtual ~EnhEdge();

  EnhEdge(const EnhEdge&) = delete;
  EnhEdge& operator=(const EnhEdge&) = delete;

  // Sharpens src into dst (reallocated to workWidth x workHeight when its
  // size differs) and keeps base, detail and ratio. dst may be src (and src
  // one of the kept layers); dst is not one of the kept layers. Returns 1.
  // A failed allocation throws MemoryException.
  [[nodiscard]] int process(const Image<float>& src, Image<float>& dst);

  // The output again from the kept layers with the current gain, limit and
  // offset; before the first process() dst ends empty. Returns 1.
  [[nodiscard]] int combine(Image<float>& dst);

  float sigmaX;
  float sigmaY;
  float eps;
  float gain = 0.0f;
  float limit = 1000.0f;
  float offset = 1.0f;
  double scaleX;
  double scaleY;
  int32_t workWidth = 0;
  int32_t workHeight = 0;
  Image<float> base;
  Image<float> detail;
  Image<float> ratio;
};

// The edge sharpening of an enlarged luma plane, in place: samples scaled to
// 0..1 (by 1/255, or 1/32767 for T = int16_t), an EnhEdge with sigmas 1.25,
// eps 1e-4 and no resampling, offset s and gain 3 s, scaled back and rounded
// to nearest, saturating. The 2x paths share it; they call it only when
// sharpens(s). An empty plane is left alone. A failed allocation throws
// MemoryException with the plane untouched.
template <class T>
void sharpenEnlargedLuma(Image<T>& plane, float s);

// Its working images (the plane in floats, the sharpened plane and the
// sharpener's layers, five floats a sample), for a caller that sharpens frame
// after frame: kept from one call to the next up to kKeptBytes, they are
// allocated again only when the plane's size changes, instead of touching
// fresh memory for every frame (a PAL frame enlarged twice keeps 33 MB).
// Larger planes release them after every call, as if each call had its own.
// One set serves one call at a time.
struct LumaSharpening {
  static constexpr int64_t kKeptBytes = int64_t(64) << 20;
  Image<float> in, out;
  EnhEdge edges{1.25f, 1.25f, 1e-4f, 1.0, 1.0};
  void release();
};
template <class T>
void sharpenEnlargedLuma(Image<T>& plane, float s, LumaSharpening& work);
