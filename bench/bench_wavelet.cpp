// The joint wavelet denoiser on one 1920x1080 8-bit ARGB frame through the
// wavelet effect's tile grid (6 x 4 tiles of 322 x 272, 4 orientations, 3
// scales): tiles one after the other (each call spreading its planes over
// the team) and tiles in parallel, on one thread and on all cores; one tile
// alone; and one packed RGB tile through the serial tile driver.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "filters/wavelet/wldn4scale_argb.h"
#include "filters/wavelet/wldn_variants.h"
#include "image/core/parallel.h"

namespace {

constexpr int kW = vpbench::kWidth, kH = vpbench::kHeight;
constexpr int kCols = 6, kRows = 4, kTileW = 322, kTileH = 272;

struct Frame {
  std::vector<uint8_t> src, dst;
  // The effect's defaults with "Noise Threshold" 16 and "Threshold Hardness" 0.8.
  float thr[12] = {1, 1, 1, 2, 2, 2, 4, 4, 4, 0, 0, 0};
  float gain[12];
  float gHi[4] = {1, 1, 1, 0};
  float gLo = 1.0f - 0.9f;
  Frame() : src(size_t(kW) * kH * 4), dst(src.size()) {
    for (float& g : gain) g = (1.000001f - 0.8f) * 6.0f;
    Image<uint8_t> noise(kW * 4, kH);
    vpbench::fillSeeded(noise, 0, 20, 5);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW * 4; ++x)
        src[size_t(y) * kW * 4 + x] =
            uint8_t(100 + 60 * std::sin(0.05 * x) * std::cos(0.07 * y) + noise.at(x, y));
  }
  [[nodiscard]] int tile(int i) {
    return wldn4scale_ARGBJointly(0, src.data(), kW * 4, kW, kH, (i % kCols) * kTileW, (i / kCols) * kTileH, kTileW,
                                  kTileH, dst.data(), kW * 4, thr, gain, gHi, gLo, 4, 3);
  }
};

Frame& frame() {
  static Frame f;
  return f;
}

// Arg: thread count (0: all cores).
int threadsOf(const benchmark::State& state) {
  return state.range(0) > 0 ? int(state.range(0)) : omp_get_num_procs();
}

void BM_FrameTilesSerial(benchmark::State& state) {
  omp_set_num_threads(threadsOf(state));
  Frame& f = frame();
  for (auto _ : state)
    for (int i = 0; i < kCols * kRows; ++i) vpbench::expectResult(state, f.tile(i), 1);
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["threads"] = threadsOf(state);
}

void BM_FrameTilesParallel(benchmark::State& state) {
  omp_set_num_threads(threadsOf(state));
  Frame& f = frame();
  vpbench::Refusals refusals;
  for (auto _ : state) parallelFor(kCols * kRows, [&](int i) { refusals.expect(f.tile(i), 1); });
  refusals.report(state);
  state.SetItemsProcessed(state.iterations());
  state.counters["threads"] = threadsOf(state);
}

void BM_OneTile(benchmark::State& state) {
  omp_set_num_threads(threadsOf(state));
  Frame& f = frame();
  for (auto _ : state) vpbench::expectResult(state, f.tile(7), 1);
  state.SetItemsProcessed(state.iterations());
  state.counters["threads"] = threadsOf(state);
}

// The serial three-plane tile driver on one packed 8-bit RGB tile of
// 322 x 272 with its 12-pixel margin (wldn4scaleRGB_1s), the frame's
// settings, on the calling thread.
void BM_wldn4scaleRGB_1s_OneTile(benchmark::State& state) {
  Frame& f = frame();
  constexpr int kM = 12, W = kTileW + 2 * kM, H = kTileH + 2 * kM;
  std::vector<uint8_t> input(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) input[(size_t(y) * W + x) * 3 + c] = f.src[(size_t(y) * kW + x) * 4 + 1 + c];
  std::vector<uint8_t> tile = input;
  for (auto _ : state) {
    state.PauseTiming();
    tile = input;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        wldn4scaleRGB_1s(0, tile.data(), W, H, kM, kM, kTileW, kTileH, 0, f.thr, f.gain, f.gHi, f.gLo, 4, 3));
  }
  state.SetItemsProcessed(state.iterations());  // tiles
}

}  // namespace

BENCHMARK(BM_FrameTilesSerial)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameTilesParallel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneTile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_wldn4scaleRGB_1s_OneTile)->Unit(benchmark::kMillisecond)->UseRealTime();
