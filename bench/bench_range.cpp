// The multi-frame tile cleaners as the cleaning effects run them: 704 x 400
// frames cut into the effects' overlapping tiles, 3 or 5 noisy frames, the
// effects' defaults (Threshold 4, Radius 2.5, one iteration, no despeckle).
// Arguments: frames, RGB (0) or YC (1), threads of the tile loop (1, or 0 for
// all cores; each tile's body is serial). Items are frames.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "../tests/support/clean_walk.h"
#include "filters/range/sndn.h"
#include "filters/range/sndn_sharpen.h"

namespace {

constexpr int kW = 704, kH = 400;

// Seeded smooth frames with Gaussian noise of sigma 10 (x128 at 16 bits), colour
// in samples 0..2 of 4-sample pixels.
template <class S>
std::vector<std::vector<S>> noisyFrames(int n) {
  const double scale = sizeof(S) == 2 ? 128.0 : 1.0;
  std::vector<std::vector<S>> frames;
  for (int i = 0; i < n; ++i) {
    std::mt19937 rng(17 + i);
    std::normal_distribution<double> noise(0.0, 10.0);
    std::vector<S> f(size_t(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) {
          const double v = 128.0 + 60.0 * std::sin(0.02 * x + 0.03 * y + c + 0.1 * i) + noise(rng);
          f[(size_t(y) * kW + x) * 4 + c] = S(std::clamp(v, 0.0, 255.0) * scale);
        }
    frames.push_back(std::move(f));
  }
  return frames;
}

template <class S>
void BM_clean(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const bool yc = st.range(1) != 0;
  const int threads = static_cast<int>(st.range(2));
  const auto frames = noisyFrames<S>(n);
  std::vector<const S*> ptrs;
  for (const auto& f : frames) ptrs.push_back(f.data());
  std::vector<S> out(frames[n / 2]);
  const float T = sizeof(S) == 2 ? 4.0f * 128 : 4.0f, R = 2.5f;
  const float thresholds[3] = {T, yc ? T * 1.5f : T, yc ? T * 1.5f : T};
  const float radii[3] = {R, yc ? R * 1.5f : R, yc ? R * 1.5f : R};
  const int mode = yc ? 5 : 4;
  auto clean = [&](void** tiles, int count, int current, int bw, int bh, int ox, int oy, int cw, int ch) {
    if constexpr (sizeof(S) == 1)
      return sndn_8uRGBFn(tiles, count, current, bw, bh, ox, oy, cw, ch, thresholds, radii, 0, mode);
    else
      return sndn_RGBFn(1, tiles, count, current, bw, bh, ox, oy, cw, ch, thresholds, radii, 0, mode);
  };
  for (auto _ : st) {
    const int bad = vptest::cleanByTiles<S>(ptrs, kW * 4, kW, kH, n / 2, out.data(), clean, threads);
    benchmark::DoNotOptimize(bad);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(st.iterations());
}

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"frames", "yc", "threads"});
  for (int n : {3, 5})
    for (int yc : {0, 1})
      for (int threads : {1, 0}) b->Args({n, yc, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_clean<uint8_t>)->Apply(args);
BENCHMARK(BM_clean<uint16_t>)->Apply(args);

// Single-frame iterated cleaning with directional sharpening of one whole
// 704 x 400 8-bit RGB frame (sndnSharpen_8u_C3) on the calling thread: range
// widths 12, radii 1.5, two cycles, sharpening sigma 1 at amount 1.2, mix 0.3.
void BM_sndnSharpen_8u_C3(benchmark::State& st) {
  const auto frames = noisyFrames<uint8_t>(1);
  std::vector<uint8_t> input(size_t(kW) * kH * 3);
  for (size_t i = 0, n = size_t(kW) * kH; i < n; ++i)
    for (int c = 0; c < 3; ++c) input[3 * i + c] = frames[0][4 * i + c];
  std::vector<uint8_t> work = input;
  const float radii[3] = {1.5f, 1.5f, 1.5f};
  for (auto _ : st) {
    st.PauseTiming();
    work = input;
    float widths[3] = {12.0f, 12.0f, 12.0f};
    st.ResumeTiming();
    benchmark::DoNotOptimize(
        sndnSharpen_8u_C3(work.data(), kW, kH, 16, 16, kW - 32, kH - 32, widths, radii, 1, 1.0f, 1.2f, 0.3f));
  }
  st.counters["frames/s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sndnSharpen_8u_C3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
