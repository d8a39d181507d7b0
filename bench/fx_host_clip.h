// The clip the FxPlug benchmarks hand vphost's FxPlug host: 16 PAL frames
// (720 x 576) of a textured scene panning by (1.5, -0.5) samples a frame
// with a little hashed grain, 8 bits a sample, made once; and a benchmark
// of a bundle rendering it through that host.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "fx_session.h"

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

// One 8-bit render a benchmark iteration of `bundle` (its file name in the
// plug-in folder) through vphost's FxPlug host over the clip, frames first,
// first + 1, ... first + count - 1 in turn, with at most one parameter set;
// frames/s counted.
inline void renderClipThroughHost(benchmark::State& state, const char* bundle, const vphost::FxOptions& options,
                                  int first, int count, const char* key = nullptr, const char* value = nullptr) {
  vphost::MemorySource source(fxHostClip());
  vphost::FxModule module;
  std::string error;
  if (!module.load(std::string(VP_PLUGIN_DIR) + "/" + bundle, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vphost::FxSession session(module, source, options);
  if (!session.createFilter() || !session.addParameters() || (key != nullptr && !session.setParam(key, value, error))) {
    state.SkipWithError("no filter");
    return;
  }
  vphost::Frame out;
  int i = 0;
  for (auto _ : state) {
    if (session.render(first + i++ % count, out, 8) != vphost::FxRenderResult::kDone) {
      state.SkipWithError("render refused");
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace vpbench
