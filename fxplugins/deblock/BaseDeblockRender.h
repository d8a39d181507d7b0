// The deblocking filter: block-compression artefacts removed by the core
// library, which averages JPEG re-encodings of a picture at shifted block
// grids, run in place on overlapping packed tiles of the frame whose
// interiors go into the output (filled with the input). Knows the host only
// through its accessors.
#pragma once

#include "algorithm_host.h"

enum DeblockParam : unsigned {
  kDeblockSuppression = 2,
  kDeblockAdvanced = 3,
  kDeblockSubsample = 4,  // entries from 0: "4:4:4", "4:2:2", "4:1:1"
  kDeblockBestQuality = 5,
};

class BaseDeblockRender : public AlgorithmHost {
 public:
  virtual bool render();

  virtual bool getBoolValue(int id) = 0;
  virtual void transferAlphaValues() = 0;
};
