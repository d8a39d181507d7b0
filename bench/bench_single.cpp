// The single-frame tools on PAL frames (720x576): the in-place 2x of a packed
// RGB picture (its 360x288 source enlarged into the buffer), with and without
// sharpening, single-threaded and on all cores; the 16x16 block motion search
// over a frame pair, full and diamond search, range 16.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "bench_frames.h"
#include "engines/single/enlarge2x_in_place.h"
#include "image/motion/motion_search.h"

namespace {

constexpr int kW = 720;
constexpr int kH = 576;

// A textured scene with edges and seeded noise, shifted by (dx, dy).
int scene(double x, double y) {
  const double v = 120 + 60 * std::sin(0.21 * x + 0.07 * y) * std::cos(0.05 * x - 0.19 * y) + (x + y > 600 ? 30 : -30);
  return v < 0 ? 0 : (v > 255 ? 255 : int(v));
}

// Threads: 0 for all cores.
int threadsOf(const benchmark::State& st) {
  return st.range(0) > 0 ? static_cast<int>(st.range(0)) : omp_get_max_threads();
}

// Args: threads, sharpening (0 or 1).
void BM_enlarge2xInPlace_8uC3(benchmark::State& st) {
  const int threads = threadsOf(st);
  const float sharp = st.range(1) ? 1.5f : 1.0f;
  Image<uint8_t> noise(3 * kW / 2, kH / 2);
  vpbench::fillSeeded(noise, -6, 6, 3);
  std::vector<uint8_t> source(size_t(3) * kW * kH, 0), buffer;
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < 3 * kW / 2; ++x)
      source[size_t(y) * 3 * kW + x] = uint8_t(scene(x / 3 + 5 * (x % 3), y) + int8_t(noise.rowPtr(y)[x]) / 2);
  const float sigma[4] = {0.0f, 8.0f, 8.0f, 8.0f}, weight[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : st) {
    st.PauseTiming();
    buffer = source;
    st.ResumeTiming();
    benchmark::DoNotOptimize(enlarge2xInPlace_8uC3(buffer.data(), kW, kH, sigma, weight, sharp, 1.2f, 1.0f, 1, 0));
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  st.counters["threads"] = threads;
  st.SetItemsProcessed(st.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_enlarge2xInPlace_8uC3)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: mode (0 full, 1 diamond), threads. The grid covers the frame less
// the margin the range needs: 43 x 34 blocks.
void BM_motionSearch16x16(benchmark::State& st) {
  constexpr int kRange = 16;
  const int mode = static_cast<int>(st.range(0));
  const int threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : omp_get_max_threads();
  std::vector<uint8_t> ref(size_t(kW) * kH), cur(size_t(kW) * kH);
  Image<uint8_t> noise(kW, kH);
  vpbench::fillSeeded(noise, 0, 4, 9);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      ref[size_t(y) * kW + x] = uint8_t(scene(x, y));
      cur[size_t(y) * kW + x] = uint8_t(std::min(255, scene(x + 3.5, y - 2) + noise.rowPtr(y)[x]));
    }
  const int bx = (kW - 2 * kRange) / 16, by = (kH - 2 * kRange) / 16;
  std::vector<int> mx(size_t(bx) * by), my(size_t(bx) * by);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : st) {
    std::fill(mx.begin(), mx.end(), 0);
    std::fill(my.begin(), my.end(), 0);
    benchmark::DoNotOptimize(motionSearch16x16(mx.data(), my.data(), ref.data(), cur.data(), kW, kRange, kRange, bx,
                                               by, kRange, kRange, mode));
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  st.counters["threads"] = threads;
  st.counters["blocks"] = bx * by;
  st.SetItemsProcessed(st.iterations() * int64_t(bx) * by);
}
BENCHMARK(BM_motionSearch16x16)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
