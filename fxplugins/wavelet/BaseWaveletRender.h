// The wavelet filter: the three colour channels denoised and sharpened
// jointly over three scales by the core library, tile by tile over a grid of
// non-overlapping tiles from the frame's top-left corner; the core reads each
// tile (with its own margin) from the input frame and writes it into the
// output frame. Knows the host only through its accessors.
#pragma once

#include "algorithm_host.h"
#include "wavelet_settings.h"

enum WaveletParam : unsigned {
  kWaveletNoiseThreshold = 1,
  kWaveletSharpness = 2,
  kWaveletAdvanced = 3,
  kWaveletMaxSuppression = 4,
  kWaveletThresholdHardness = 5,
  kWaveletThresholdAdj45 = 6,
  kWaveletThresholdAdj22 = 7,
  kWaveletThresholdAdj10 = 8,
  kWaveletSharpAdj45 = 9,
  kWaveletSharpAdj22 = 10,
  kWaveletSharpAdj10 = 11,
  kWaveletRThresholdAdj = 12,
  kWaveletGThresholdAdj = 13,
  kWaveletBThresholdAdj = 14,
};

// The rounding of this filter's arrays: scale x channel x threshold, and the
// finest gain as sharpness + adjustment.
inline constexpr WaveletRounding kFxWaveletRounding{false, false};

class BaseWaveletRender : public AlgorithmHost {
 public:
  virtual bool render();
};
