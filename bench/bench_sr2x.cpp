// The 2x luma engine on one 720x576 frame (PAL), every tile, from seven
// frames: single-threaded and on all cores, with the frame pipeline's tile
// grid (5 x 4 tiles of 146 x 146 samples at this size) and with 64 x 64
// tiles; the kernel alone on one pipeline tile, fast and stepwise.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bench_frames.h"
#include "engines/sr2x/sr2x_frames.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "image/core/parallel.h"

namespace {

constexpr int kW = 720;
constexpr int kH = 576;
constexpr int kFrames = 7;

// A textured scene panning by (1.5, -0.5) samples per frame, plus seeded
// noise: the work is the same whatever the content, but the shift search
// and the lists see a realistic one.
template <class T>
struct Sequence {
  Image<T> frames[kFrames];
  const Image<T>* pointers[kFrames];
  Sequence() {
    const double scale = sizeof(T) == 1 ? 1.0 : 128.0;
    for (int k = 0; k < kFrames; ++k) {
      frames[k].allocate(kW, kH);
      vpbench::fillSeeded(frames[k], 0, 12, 7 + k);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const double u = x - 1.5 * k, v = y + 0.5 * k;
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v);
          frames[k].at(x, y) = static_cast<T>((s + frames[k].at(x, y)) * scale);
        }
      pointers[k] = &frames[k];
    }
  }
};

// The pipeline's default settings (8-bit units).
struct Settings {
  float threshold[4] = {0.0f, 4.0f, 4.0f, 4.0f};
  float sharpness = 1.1f;
  float estimateWeight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  int counts[2] = {3, 3};
  float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
  explicit Settings(float scale) {
    for (float& t : threshold) t *= scale;
  }
};

int run(const Image<uint8_t>* f[], int x, int y, int w, int h, Image<uint8_t>* d, const Settings& s) {
  return sr2xFrames_8u(f, kFrames, x, y, w, h, d, s.threshold, s.sharpness, s.estimateWeight, s.counts, s.balance);
}
int run(const Image<int16_t>* f[], int x, int y, int w, int h, Image<int16_t>* d, const Settings& s) {
  return sr2xFrames_16s(f, kFrames, x, y, w, h, d, s.threshold, s.sharpness, s.estimateWeight, s.counts, s.balance);
}

template <class T>
struct KernelOf;
template <>
struct KernelOf<uint8_t> {
  static constexpr auto fast = &sr2xKernel_8u;
  static constexpr auto stepwise = &sr2xKernelStepwise_8u;
};
template <>
struct KernelOf<int16_t> {
  static constexpr auto fast = &sr2xKernel_16s;
  static constexpr auto stepwise = &sr2xKernelStepwise_16s;
};

// Args: tile edge (0 for the pipeline's grid), threads (0 for all cores).
template <class T>
void BM_sr2xFrame(benchmark::State& st) {
  static const Sequence<T> seq;
  const Settings settings(sizeof(T) == 1 ? 1.0f : 128.0f);
  int tileW = static_cast<int>(st.range(0)), tileH = tileW, nx = 0, ny = 0;
  if (tileW == 0) {
    nx = std::max(kW / 128, 4), ny = std::max(kH / 128, 4);
    tileW = kW / nx + 2, tileH = kH / ny + 2;
    tileW += tileW & 1, tileH += tileH & 1;
  } else {
    nx = (kW + tileW - 1) / tileW, ny = (kH + tileH - 1) / tileH;
  }
  const int threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : omp_get_max_threads();
  Image<T> dst(2 * kW, 2 * kH);
  const Image<T>* f[kFrames];
  std::copy(seq.pointers, seq.pointers + kFrames, f);
  for (auto _ : st) {
    parallelFor(
        nx * ny, [&](int t) { run(f, (t % nx) * tileW, (t / nx) * tileH, tileW, tileH, &dst, settings); }, threads);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  st.counters["tile"] = tileW;
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetItemsProcessed(st.iterations() * int64_t(kW) * kH);
}

BENCHMARK(BM_sr2xFrame<uint8_t>)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({64, 1})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_sr2xFrame<int16_t>)->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel alone on the work images of one pipeline tile (222 x 222), the
// frames restored before every call (the prefilter sharpens them in place);
// beside it the stepwise kernel, whose candidates go through the whole-image
// cost maps.
template <class T, bool kStepwise>
void BM_sr2xKernel(benchmark::State& st) {
  static const Sequence<T> seq;
  const Settings settings(sizeof(T) == 1 ? 1.0f : 128.0f);
  const int n = 146 + 76;
  Image<T> work[kFrames], out[4];
  for (auto _ : st) {
    st.PauseTiming();
    for (int k = 0; k < kFrames; ++k) {
      work[k].allocate(n, n);
      for (int y = 0; y < n; ++y)
        std::copy(seq.frames[k].rowPtr(200 + y) + 200, seq.frames[k].rowPtr(200 + y) + 200 + n, work[k].rowPtr(y));
    }
    st.ResumeTiming();
    const auto kernel = kStepwise ? KernelOf<T>::stepwise : KernelOf<T>::fast;
    kernel(work, 3, out[0], out[1], out[2], out[3], settings.threshold, settings.sharpness, settings.estimateWeight,
           settings.counts, settings.balance, 0);
    benchmark::DoNotOptimize(out[1].data);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(n - 52) * (n - 52));
}

BENCHMARK(BM_sr2xKernel<uint8_t, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<uint8_t, true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<int16_t, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<int16_t, true>)->Unit(benchmark::kMillisecond);

}  // namespace
