// The temporal filter's algorithm: each frame filtered together with the
// four before and the four after it by the core library's nine-frame filter,
// in tiles of about 96 x 96 pixels that it reads straight from the frames
// and writes straight into the output. Near the clip's ends, or when the
// user asks for almost no temporal weight, the nine frames are the current
// one and the filter is spatial only. Knows the host only through its
// accessors.
#pragma once

#include "algorithm_host.h"
#include "denoise_enhance_settings.h"

enum TempFiltParam : unsigned {
  kTempFiltThreshold = 1,
  kTempFiltSharpness = 2,
  kTempFiltAdvanced = 3,
  kTempFiltStrength = 4,
  kTempFiltBalance = 5,
  kTempFiltOriginalWeight = 6,
  kTempFiltChromaWeight = 7,
};

// The nine frames in time order (entry 4 the rendered one): their ARGB
// starts, and their sizes and row pitches in bytes.
struct TempFiltFrames {
  void* ptrs[kNineFrames] = {};
  int rowBytes[kNineFrames] = {};
  NineFrameShape shapes[kNineFrames] = {};
  void set(int i, void* p, int width, int height, int pitch) {
    ptrs[i] = p;
    rowBytes[i] = pitch;
    shapes[i] = {width, height, pitch};
  }
};

class BaseTempFilt_v5Render : public AlgorithmHost {
 public:
  // One render; false when nothing usable was produced (the message, if any,
  // says why).
  virtual bool render();

  virtual int getExtentRight() = 0;
  virtual int getExtentBottom() = 0;
  virtual int getCurrentTime() = 0;
  virtual int getTimeStep() = 0;
  virtual int getTotalTime() = 0;
  // Fills the frame table (the neighbours fetched unless spatial only);
  // false with the message recorded.
  [[nodiscard]] virtual bool getDataPtrsAndRowBytes(TempFiltFrames& frames, bool spatialOnly) = 0;
  virtual void deallocateImagesAndData() = 0;
};
