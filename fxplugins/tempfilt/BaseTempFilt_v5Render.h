// The temporal filter's algorithm: each frame filtered together with the
// four before and the four after it by the core library's nine-frame filter,
// in tiles of about 96 x 96 pixels that it reads straight from the frames
// and writes straight into the output. Near the clip's ends, or when the
// user asks for almost no temporal weight, the nine frames are the current
// one and the filter is spatial only. Knows the host only through its
// accessors.
#pragma once

#include "algorithm_host.h"

enum TempFiltParam : unsigned {
  kTempFiltThreshold = 1,
  kTempFiltSharpness = 2,
  kTempFiltAdvanced = 3,
  kTempFiltStrength = 4,
  kTempFiltBalance = 5,
  kTempFiltOriginalWeight = 6,
  kTempFiltChromaWeight = 7,
};

inline constexpr int kTempFiltFrames = 9;
// The filter's reach in time: four frames on either side.
inline constexpr int kTempFiltReach = kTempFiltFrames / 2;

// The nine frames in time order (entry 4 the rendered one): their ARGB
// starts, row pitches in bytes and sizes.
struct TempFiltFrames {
  void* ptrs[kTempFiltFrames] = {};
  int rowBytes[kTempFiltFrames] = {};
  int widths[kTempFiltFrames] = {};
  int heights[kTempFiltFrames] = {};
};

// The core filter reads every entry as a frame of the rendered frame's size,
// and the outer and middle entries must share a row pitch.
bool tempFiltFramesUsable(const TempFiltFrames& frames, int width, int height);

// Whether frame t of a clip of `total` frames is filtered spatially only: a
// neighbour would lie outside the clip, or the temporal weight is too small
// to matter.
bool tempFiltSpatialOnly(int t, int total, float balance);

// Tiles of about 96 x 96 pixels, no margin: cols x rows of them cover the
// W x H frame, the last column and row reaching past it (the core filter
// clips them).
struct TempFiltTiles {
  int cols = 1, rows = 1;
  int blockW = 0, blockH = 0;
};
TempFiltTiles tempFiltTiles(int width, int height);

// What the core filter is given besides the frames and the tile.
struct TempFiltValues {
  float threshold = 0, sharpness = 0;
  float originalWeight = 0;  // the unfiltered pixel's weight
  float chromaWeight = 0;
  int strength[2] = {0, 0};
  float balance = 0;  // 0: spatial only
};
TempFiltValues tempFiltValues(float threshold, float sharpness, float strength, float balance, float originalWeight,
                              float chromaWeight, bool spatialOnly, bool deep);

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
