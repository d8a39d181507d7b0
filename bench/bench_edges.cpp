// Edge sharpening on 1920x1080: the sharpener on a float plane, the
// single-channel front-end on one channel of an ARGB frame, the AYCbCr
// front-end on a whole frame, each with the plug-ins' default settings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "image/edge/edge_front_ends.h"
#include "image/edge/edge_map.h"
#include "image/edge/enh_edge.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// A seeded 4-sample frame like video: gradients, blocks with edges, and 2%
// noise, so the sharpener and the colour-bleed search meet both smooth and
// busy regions.
template <class T>
std::vector<T> argbFrame(double full) {
  Image<T, 1> noise(4 * kWidth, kHeight);
  vpbench::fillSeeded(noise, 0.0, full * 0.02);
  std::vector<T> f(size_t(4) * kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        const double ramp = 0.3 * full * (x + y) / (kWidth + kHeight);
        const double block = ((x / 97 + y / 61 + c) % 3) * 0.3 * full;
        f[(size_t(y) * kWidth + x) * 4 + c] = static_cast<T>(ramp + block + noise.rowPtr(y)[4 * x + c]);
      }
  return f;
}

void BM_EnhEdgeProcess(benchmark::State& state) {
  Image<float> src(kWidth, kHeight), dst;
  vpbench::fillSeeded(src, 0.0, 1.0);
  EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
  e.offset = 1.5f;
  e.gain = 4.5f;
  for (auto _ : state) {
    vpbench::expectResult(state, e.process(src, dst), 1);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations() * vpbench::pixels());
}
BENCHMARK(BM_EnhEdgeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class T>
void BM_EdgeC1(benchmark::State& state) {
  const bool is16 = sizeof(T) == 2;
  std::vector<T> frame = argbFrame<T>(is16 ? 32768.0 : 255.0);
  const int rowBytes = 4 * kWidth * int(sizeof(T));
  for (auto _ : state) {
    // One channel with the effect's defaults: radius 1.25, crisp 1.6, sharp 1.2.
    benchmark::DoNotOptimize(
        enhanceEdges_C1(is16, frame.data() + 1, 4, rowBytes, kWidth, kHeight, 1.2, 1.22e-5, 1.25, 1.25, 1.6));
  }
  state.SetItemsProcessed(state.iterations() * vpbench::pixels());
}
BENCHMARK(BM_EdgeC1<uint8_t>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EdgeC1<uint16_t>)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class T>
void BM_AYCbCrEdge(benchmark::State& state) {
  const bool is16 = sizeof(T) == 2;
  std::vector<T> frame = argbFrame<T>(is16 ? 32768.0 : 255.0);
  const int rowBytes = 4 * kWidth * int(sizeof(T));
  for (auto _ : state) {
    // The colour-bleed effect's defaults.
    benchmark::DoNotOptimize(enhanceEdges_AYCbCr(is16, frame.data(), rowBytes, kWidth, kHeight, 1.2, 8.0032e-6,
                                                 1.25, 1.25, 1.6, 0.75, 0.75, 0, 0, 2.0, 2.0, 0.0128, 1));
  }
  state.SetItemsProcessed(state.iterations() * vpbench::pixels());
}
BENCHMARK(BM_AYCbCrEdge<uint8_t>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AYCbCrEdge<uint16_t>)->Unit(benchmark::kMillisecond)->UseRealTime();

// The colour-bleed correction alone, radius 2 (25 offsets), on noise: every
// pixel is searched (the worst case).
void BM_FixColorBleed(benchmark::State& state) {
  Image<float> y(kWidth, kHeight), cb(kWidth, kHeight), cr(kWidth, kHeight), oCb, oCr;
  vpbench::fillSeeded(y, 0.0, 1.0, 1);
  vpbench::fillSeeded(cb, 0.0, 1.0, 2);
  vpbench::fillSeeded(cr, 0.0, 1.0, 3);
  const float settings[3] = {2.0f, 2.0f, 0.0128f};
  for (auto _ : state) {
    vpbench::expectResult(state, fixColorBleed_32f(settings, y, cb, cr, oCb, oCr), 1);
    benchmark::DoNotOptimize(oCb.data);
  }
  state.SetItemsProcessed(state.iterations() * vpbench::pixels());
}
BENCHMARK(BM_FixColorBleed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
