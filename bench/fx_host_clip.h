// The clip the FxPlug benchmarks hand vphost's FxPlug host: 16 PAL frames
// (720 x 576) of a textured scene panning by (1.5, -0.5) samples a frame
// with a little hashed grain, 8 bits a sample, made once.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "frame.h"

namespace vpbench {

constexpr int kFxClipWidth = 720, kFxClipHeight = 576, kFxClipLength = 16;

inline const std::vector<vphost::Frame>& fxHostClip() {
  static const std::vector<vphost::Frame> clip = [] {
    std::vector<vphost::Frame> frames(kFxClipLength);
    for (int k = 0; k < kFxClipLength; ++k) {
      vphost::Frame& f = frames[static_cast<size_t>(k)];
      f.resize(kFxClipWidth, kFxClipHeight, 8);
      for (int y = 0; y < kFxClipHeight; ++y)
        for (int x = 0; x < kFxClipWidth; ++x) {
          const double u = x - 1.5 * k, v = y + 0.5 * k;
          const uint32_t hash = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                                (static_cast<uint32_t>(k) * 83492791u);
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v) + (hash % 9);
          const auto g = static_cast<uint16_t>(s);
          uint16_t* p = f.rowPtr(y) + 4 * x;
          p[0] = g, p[1] = static_cast<uint16_t>(g * 3 / 4 + 40), p[2] = static_cast<uint16_t>(255 - g), p[3] = 255;
        }
    }
    return frames;
  }();
  return clip;
}

}  // namespace vpbench
