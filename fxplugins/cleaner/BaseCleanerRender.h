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
#include "clean_settings.h"
#include "host_frame_view.h"

// The ids both cleaners share; each adds its own from 7 on.
enum CleanerParam : unsigned {
  kCleanerThreshold = 1,
  kCleanerAdvanced = 2,
  kCleanerRadius = 3,
  kCleanerUseFrames = 4,
  kCleanerIterations = 5,
  kCleanerDespeckles = 6,
};

// Tile buffers and frames held at most: the five-frame window and one more.
inline constexpr int kCleanerSlots = 6;

// The window of frames handed to the core library (clean_settings.h), and
// the message its limits recorded, if any.
struct CleanerWindow {
  FrameWindow window{1, 0};
  const char* message = nullptr;  // recorded; shown only if the render fails later
};

// The window for "Use frames" entry `useFrames` (0..3: 1, 2, 3, 5 frames) at
// render time t (frames from the clip's first), cut to the clip: it may not
// begin before frame 0 nor run past `duration` frames. Without a duration
// (the host has no timing interface) only the start is checked. An entry the
// menu does not have, or a render past the clip's end, gives the current
// frame alone.
CleanerWindow cleanerWindow(int useFrames, double t, std::optional<double> duration);

class BaseCleanerRender : public AlgorithmHost {
 public:
  // One render; false when nothing usable was produced (the message, if any,
  // says why).
  virtual bool render();

  virtual bool getBoolValue(int id) = 0;
  // The render time in frames, and the clip's length (none without the
  // host's timing interface).
  virtual double getRenderTime() = 0;
  virtual std::optional<double> getInputDuration() = 0;
  // The window for the render, the messages of its limits recorded.
  virtual void adjustFrameNumbers(int* current, int* count);
  // Fetches the window's frames; false with the message recorded.
  [[nodiscard]] virtual bool loadImageData(int count, int current) = 0;
  virtual void releaseImageData() = 0;
  // Frame i of the window (its ARGB start, pitch and size).
  virtual HostFrameView windowFrame(int i) = 0;
  // min(count, kCleanerSlots) tile buffers of `size` bytes; NULL ("Out of
  // memory" recorded) when one cannot be had. Freed by releasePtrData.
  virtual unsigned char** allocateTileBuffers(int count, unsigned long size) = 0;

 protected:
  // The flavour's parameters, read at the render time.
  virtual CleanParams readParams(bool deep) = 0;
  // The parameters both flavours have, and the flavour's two adjustments.
  CleanParams readSharedParams(CleanSpace space, int adjust1, int adjust2, bool deep);
  // What a cancel leaves: a message to show (true) or a silent NO.
  virtual bool cancelShowsMessage() const = 0;
};
