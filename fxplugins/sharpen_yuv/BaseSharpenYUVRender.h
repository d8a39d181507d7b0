// The YUV sharpener: luma and chroma sharpened separately, lines accentuated
// and horizontal or vertical line structure suppressed by the core library's
// single-scale wavelet sharpener, run in place on overlapping packed tiles of
// the frame whose interiors go into the output (filled with the input); the
// preview modes stop in YC. Knows the host only through its accessors.
#pragma once

#include "algorithm_host.h"

enum SharpenYUVParam : unsigned {
  kSharpenYUVRadius = 1,
  kSharpenYUVLineAccent = 2,
  kSharpenYUVSharpness = 3,
  kSharpenYUVNoiseThreshold = 4,
  kSharpenYUVAdvanced = 5,
  kSharpenYUVHorLineSuppress = 6,
  kSharpenYUVVerLineSuppress = 7,
  kSharpenYUVCRadius = 8,
  kSharpenYUVCSharpness = 9,
  kSharpenYUVCThreshold = 10,
  kSharpenYUVPreviewMode = 11,  // entries from 0: "Final RGB", "Processed YC", "Original YC"
};

class BaseSharpenYUVRender : public AlgorithmHost {
 public:
  virtual bool render();
};
