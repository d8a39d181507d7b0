// What the srdizoom drivers share inside the unit: the alpha-first view of a
// frame, the tile loop with its progress plan, and the deinterlacing of one
// frame from a window of five.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "filters/v5/srdizoom.h"

namespace v5 {

// The temporal balance every engine of the pipeline takes.
inline constexpr float kBalance = 0.62f;

// A tile side made even by adding 1 to an odd one.
inline int evenUp(int v) { return v + (v & 1); }

// The largest odd frame count not above n.
inline int oddCount(int n) { return n - 1 + (n & 1); }

// A progress value kept in 64 bits, as the callback takes it.
inline int progressValue(int64_t p) {
  return static_cast<int>(std::clamp<int64_t>(p, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The progress step of `tiles` tiles over from..to: at least 1.
inline int64_t progressStep(int from, int to, int64_t tiles) {
  return std::max<int64_t>(1, (int64_t(to) - from) / std::max<int64_t>(1, tiles));
}

// The engines address alpha-first pixels: handed the byte before a frame's
// first colour byte, they find the colour at their bytes 1..3 and never
// touch their byte 0, which may lie outside the frame.
inline const uint8_t* alphaFirst(const uint8_t* frame) { return frame - 1; }
inline uint8_t* alphaFirst(uint8_t* frame) { return frame - 1; }

// Whether count frames (none NULL) and a destination of dstWidth x
// dstHeight can be addressed with their steps.
[[nodiscard]] bool framesUsable(const uint8_t* const* frames, int count, int step, int width, int height,
                                const uint8_t* dst, int dstStep, int dstWidth, int dstHeight);

// The frame and step arrays an engine takes: count frames (at most 9) less
// one byte, every step the frames' own.
struct EngineFrames {
  static constexpr int kMax = 9;
  const void* frames[kMax] = {};
  int steps[kMax] = {};
  EngineFrames(const uint8_t* const* f, int count, int step) {
    for (int i = 0; i < count && i < kMax; ++i) {
      frames[i] = alphaFirst(f[i]);
      steps[i] = step;
    }
  }
};

// The 2x engines' settings from the denoising settings: thresholds {L, T,
// T, T}, the estimate and chroma weights, the strength pair and the
// balance, each per plane.
struct TwoXEngineSettings {
  float thresholds[4];
  float estimateWeight[4];
  float chromaWeight[4];
  float balance[4];
  int strengthPair[2];
  explicit TwoXEngineSettings(const DenoiseSettings& s)
      : thresholds{s.L, s.T, s.T, s.T},
        estimateWeight{1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255},
        chromaWeight{1.0f, 1.0f, 1.0f, 1.0f},
        balance{kBalance, kBalance, kBalance, kBalance},
        strengthPair{s.mode, s.mode} {}
};

// Whether the 2x frames of width x height pixels can be addressed with int
// steps and sizes.
inline bool twoXAddressable(int width, int height) {
  return width >= 1 && height >= 1 && int64_t(width) * 8 <= std::numeric_limits<int>::max() &&
         int64_t(height) * 2 <= std::numeric_limits<int>::max();
}

// Deinterlaces the middle of window[0..4] into out, tile by tile on the
// parallel loop (the grid of deinterlaceGrid_v5), with the two field flags
// and the threshold. Writes only the colour bytes; a failed allocation in
// the engine throws MemoryException after the loop.
void deinterlaceTiles(const uint8_t* const window[5], int step, int width, int height, uint8_t* out, int outStep,
                      int firstFlag, int secondFlag, float threshold);

}  // namespace v5
