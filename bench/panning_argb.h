// A run of ARGB frames of a textured scene panning by (2, -1) samples per
// frame, plus seeded noise, for the tile drivers' benchmarks; and the
// processor time of the whole process.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_frames.h"

namespace vpbench {

template <int kW, int kH, int kFrames>
struct PanningArgb {
  int pitch = 4 * kW;
  std::vector<uint8_t> data[kFrames];
  const void* frames[kFrames];
  int pitches[kFrames];
  PanningArgb() {
    for (int k = 0; k < kFrames; ++k) {
      Image<uint8_t> noise(4 * kW, kH);
      fillSeeded(noise, -12, 12, 11 + k);
      data[k].resize(size_t(pitch) * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const double u = x - 2.0 * k, v = y + 1.0 * k;
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v);
          uint8_t* p = &data[k][size_t(y) * pitch + 4 * x];
          p[0] = 255;
          for (int c = 1; c < 4; ++c)
            p[c] = static_cast<uint8_t>(std::clamp(s * (0.7 + 0.15 * c) + noise.at(4 * x + c, y), 0.0, 255.0));
        }
      frames[k] = data[k].data();
      pitches[k] = pitch;
    }
  }
};

// Processor time of the whole process (every thread), in ms.
inline double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

}  // namespace vpbench
