// The v5 pipeline on eight 704x400 frames of a textured scene panning by
// (2, -1) samples a frame with seeded noise: output at the input size (the
// same-size path) and at 1408x800 (the 2x path), progressive footage, on one
// thread and on all cores. The work is in the engines; the pipeline adds the
// measurement, the resize, the sharpening and the grain.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "filters/v5/srdizoom.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;
constexpr int kFrames = 8;

struct Sequence {
  std::vector<uint8_t> data[kFrames];
  uint8_t* frames[kFrames];
  Sequence() {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int k = 0; k < kFrames; ++k) {
      data[k].resize(size_t(4) * kW * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const double u = x - 2.0 * k, v = y + 1.0 * k;
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v);
          uint8_t* p = &data[k][(size_t(y) * kW + x) * 4];
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(s * (0.85 + 0.15 * c) + noise(rng), 0.0, 255.0));
          p[3] = 255;
        }
      frames[k] = data[k].data();
    }
  }
};

// Args: output scale (1 or 2), threads (0: all cores).
void BM_srPipeline(benchmark::State& st) {
  static Sequence s;
  const int scale = static_cast<int>(st.range(0));
  const int threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : omp_get_max_threads();
  const int dw = scale * kW, dh = scale * kH;
  std::vector<uint8_t> dst(size_t(4) * dw * dh);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : st) {
    const int rc = srPipeline_v5(s.frames, kFrames, 4 * kW, kW, kH, dst.data(), 4 * dw, dw, dh, 0, 0, 0, 0, 1.0f, 0.5f,
                                 0.0f, 0.0f, 1, 4, nullptr, nullptr);
    if (rc != 1) st.SkipWithError("pipeline failed");
    benchmark::DoNotOptimize(dst.data());
  }
  omp_set_num_threads(saved);
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_srPipeline)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
