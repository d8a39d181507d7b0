// The RGB edge sharpener: the core library's one-channel edge sharpener run
// in place on the red, green and blue samples of the output frame (filled
// with the input), green and blue with their own crispness and sharpness
// adjustments. Knows the host only through its accessors.
#pragma once

#include "algorithm_host.h"
#include "edge_settings.h"

enum RGBEdgeParam : unsigned {
  kRGBEdgeRadius = 1,
  kRGBEdgeCrispness = 2,
  kRGBEdgeSharpness = 3,
  kRGBEdgeAdvanced = 4,
  kRGBEdgeDetails = 5,
  kRGBEdgeGreenCrispAdj = 6,
  kRGBEdgeGreenSharpAdj = 7,
  kRGBEdgeBlueCrispAdj = 8,
  kRGBEdgeBlueSharpAdj = 9,
};

class BaseRGBEdgeRender : public AlgorithmHost {
 public:
  virtual bool render();
};
