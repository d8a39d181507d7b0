// The enlarging filter's algorithm: a centred region of the frame, the frame
// size divided by the zoom (the height also by a height adjustment), is
// enlarged by the core library's 2x video object from neighbouring frames
// (the deinterlace-then-2x object for interlaced material) and resized to the
// whole frame. Knows the host only through its accessors.
#pragma once

#include "callback_algorithm_host.h"
#include "enlarge_settings.h"

enum EnlargeParam : unsigned {
  kEnlargeVideoType = 2,
  kEnlargeZoom = 3,
  kEnlargeThreshold = 4,
  kEnlargeSharpness = 5,
  kEnlargeAdvanced = 6,
  kEnlargeLumaNoiseReduction = 7,
  kEnlargeTemporal = 8,
  kEnlargeColorNoise = 9,
  kEnlargeHeightAdjustment = 10,
  kEnlargeGrain = 11,
  kEnlargeDeinterlace = 13,
  kEnlargeDIThreshold = 14,
  kEnlargeDITemporal = 15,
};

// The region of a W x H frame the core object works on: height
// floor(H / (hAdj x zoom)) and its top made even, width floor(W / zoom),
// both centred (negative or unusable quotients count as 0).
struct EnlargeRegion {
  int x = 0, y = 0, width = 0, height = 0;
};
EnlargeRegion enlargeRegion(int frameWidth, int frameHeight, float zoom, float heightAdjustment);

// The values the render hands to Param: the 2x object's values both enlarge
// plug-ins derive alike, the frame step, and the deinterlacing values.
struct EnlargeSettings : Rez2XSettings {
  int step = 8;
  float diThreshold = 0, diTemporal = 0;
};

class BaseEnlargeRender : public CallbackAlgorithmHost {
 public:
  virtual bool render();
  // Creates the core object of the render's family at the region's size;
  // false (no object) when the export is missing or the region is empty.
  virtual bool allocKX();
  virtual bool updateFrameType() = 0;
  // Sets the region the core object works on.
  virtual void updateOutputSize() = 0;

 protected:
  EnlargeSettings readSettings();
  static bool interlacedType(int type) { return type == 2 || type == 3; }
};
