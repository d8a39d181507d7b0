// The two multi-frame cleaners' algorithm: up to five neighbouring frames of
// the clip cut into the same overlapping tiles, each tile of every frame
// copied into a packed RGB buffer, the core library's range-weighted cleaner
// run on them (it filters the current frame's tile in place), and the tile's
// interior written back into the output's colour samples. The RGB and the
// YUV cleaner differ only in the values handed to the core library and in
// what a cancel shows (BaseCleanerRGBRender, BaseCleanerYUVRender). Knows
// the host only through its accessors.
#pragma once

#include <optional>

#include "algorithm_host.h"

// The ids both cleaners share; each adds its own from 7 on.
enum CleanerParam : unsigned {
  kCleanerThreshold = 1,
  kCleanerAdvanced = 2,
  kCleanerRadius = 3,
  kCleanerUseFrames = 4,
  kCleanerIterations = 5,
  kCleanerDespeckles = 6,
};

// Tile buffers and frames held at most.
inline constexpr int kCleanerSlots = 6;

// The frames handed to the core library: `count` frames of the clip from
// render time - current on, the rendered one at index `current`.
struct CleanerWindow {
  int count = 1;
  int current = 0;
  const char* message = nullptr;  // recorded; shown only if the render fails later
};

// The window for "Use frames" entry `useFrames` (0..3: 1, 2, 3, 5 frames) at
// render time t (frames from the clip's first), shrunk to the clip: it may
// not begin before frame 0 nor run past `duration` frames. Without a
// duration (the host has no timing interface) only the start is checked.
CleanerWindow cleanerWindow(int useFrames, double t, std::optional<double> duration);

// The tile layout: blocks (margins included) of about 244 x 116 pixels of
// interior (twice the rows for interlaced frames, whose margins are 12 rows)
// cut from a W x H frame.
struct CleanerTiles {
  int blockW = 0, blockH = 0;
  int overlapX = 6, overlapY = 6;
  // A block must be wider and higher than its two margins for the walk to
  // advance: frames of 12 pixels or less (24 rows interlaced) have none.
  bool walkable() const { return blockW > 2 * overlapX && blockH > 2 * overlapY; }
};
CleanerTiles cleanerTiles(int width, int height, bool interlaced);

// What the core cleaner is given besides the tiles.
struct CleanerValues {
  float thresholds[3] = {0, 0, 0};
  float radii[3] = {0, 0, 0};
  int iteration = 0;  // "Iterations" entry, 0..3
  int mode = 0;       // bits: 1 work in YC, 2 keep YC, 4 filter, 16 remove speckles
};

class BaseCleanerRender : public AlgorithmHost {
 public:
  // One render; false when nothing usable was produced (the message, if any,
  // says why).
  virtual bool render();

  using AlgorithmHost::getInputImageHeight;
  using AlgorithmHost::getInputImagePtr;
  using AlgorithmHost::getInputImageRowBytes;
  using AlgorithmHost::getInputImageWidth;
  using RenderAccessors::allocatePtrData;

  virtual bool getBoolValue(int id) = 0;
  virtual int getOutputField() { return 0; }
  // The render time in frames, and the clip's length (none without the
  // host's timing interface).
  virtual double getRenderTime() = 0;
  virtual std::optional<double> getInputDuration() = 0;
  // The window for the render, the messages of its limits recorded.
  virtual void adjustFrameNumbers(int* current, int* count);
  // Fetches the window's frames; false with the message recorded.
  [[nodiscard]] virtual bool loadImageData(int count, int current) = 0;
  virtual void releaseImageData() = 0;
  // Frame i of the window.
  virtual int getInputImageWidth(int i) = 0;
  virtual int getInputImageHeight(int i) = 0;
  virtual unsigned char* getInputImagePtr(int i) = 0;
  virtual int getInputImageRowBytes(int i) = 0;
  // min(count, kCleanerSlots) buffers of `size` bytes; NULL ("Out of memory"
  // recorded) when one cannot be had.
  virtual unsigned char** allocatePtrData(int count, unsigned long size) = 0;
  virtual void transferAlphaValues() {}

 protected:
  // The flavour's values from its parameters; none when every threshold is
  // 0 (nothing to filter).
  virtual std::optional<CleanerValues> readValues(bool deep) = 0;
  // What a cancel leaves: a message to show (true) or a silent NO.
  virtual bool cancelShowsMessage() const = 0;
};
