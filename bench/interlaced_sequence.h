// Five interlaced frames of a textured scene for the deinterlacing
// benchmarks.
#pragma once

#include <cmath>

#include "bench_frames.h"
#include "engines/di5/di5_frames.h"

namespace vpbench {

// A textured scene panning by (1.5, -0.5) samples per field, woven into
// interlaced frames, plus seeded noise.
template <class T, int kW, int kH>
struct InterlacedSequence {
  Image<T> frames[kDi5Frames];
  const Image<T>* pointers[kDi5Frames];
  InterlacedSequence() {
    const double scale = sizeof(T) == 1 ? 1.0 : 128.0;
    for (int k = 0; k < kDi5Frames; ++k) {
      frames[k].allocate(kW, kH);
      vpbench::fillSeeded(frames[k], 0, 12, 7 + k);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int field = 2 * k + (y & 1);
          const double u = x - 1.5 * field, v = y + 0.5 * field;
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v);
          frames[k].at(x, y) = static_cast<T>((s + frames[k].at(x, y)) * scale);
        }
      pointers[k] = &frames[k];
    }
  }
};

}  // namespace vpbench
