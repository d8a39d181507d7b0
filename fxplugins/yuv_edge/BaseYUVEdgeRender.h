// The YUV edge sharpener: the output frame (filled with the input) converted
// to AYCbCr in place, its luma sharpened and its colour bleeding corrected by
// the core library, and converted back; the preview modes stop before the way
// back ("Processed YC") or before the sharpening ("Original YC").
#pragma once

#include "algorithm_host.h"
#include "edge_settings.h"

enum YUVEdgeParam : unsigned {
  kYUVEdgeYRadius = 1,
  kYUVEdgeCrispness = 2,
  kYUVEdgeSharpness = 3,
  kYUVEdgeBleedRadius = 4,
  kYUVEdgeAdvanced = 5,
  kYUVEdgeDetails = 6,
  kYUVEdgeBleedThreshold = 7,
  kYUVEdgePrefilterRadius = 8,
  kYUVEdgeShiftX = 9,
  kYUVEdgeShiftY = 10,
  kYUVEdgePreviewMode = 11,
};

enum YUVEdgePreview { kYUVEdgeFinalRGB = 0, kYUVEdgeProcessedYC = 1, kYUVEdgeOriginalYC = 2 };

class BaseYUVEdgeRender : public AlgorithmHost {
 public:
  virtual bool render();

  virtual int getOutputImageHeight() = 0;
  virtual int getOutputImageWidth() = 0;
};
