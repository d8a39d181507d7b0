// The 2x luma engine on one 720x576 frame (PAL), every tile, from seven
// frames: single-threaded and on all cores, with the frame pipeline's tile
// grid (5 x 4 tiles of 146 x 146 samples at this size) and with 64 x 64
// tiles; the kernel alone on one pipeline tile, fast and stepwise.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "engines/sr2x/sr2x_argb.h"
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

// The pipeline's default settings, in the sample units of T.
template <class T>
Sr2xParams settings() {
  return sizeof(T) == 1 ? Sr2xParams{} : Sr2xParams{}.for16Bit();
}

// Args: tile edge (0 for the pipeline's grid), threads (0 for all cores).
template <class T>
void BM_sr2xFrame(benchmark::State& st) {
  static const Sequence<T> seq;
  const Sr2xParams params = settings<T>();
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
  vpbench::Refusals refusals;
  for (auto _ : st) {
    parallelFor(
        nx * ny,
        [&](int t) {
          refusals.expect(sr2xFrames<T>(f, kFrames, (t % nx) * tileW, (t / nx) * tileH, tileW, tileH, &dst, params), 1);
        },
        threads);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  refusals.report(st);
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
  const Sr2xParams params = settings<T>();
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
    if (kStepwise)
      vpbench::expectResult(st, sr2xKernelStepwise<T>(work, 3, out[0], out[1], out[2], out[3], params), 1);
    else
      vpbench::expectResult(st, sr2xKernel<T>(work, 3, out[0], out[1], out[2], out[3], params), 1);
    benchmark::DoNotOptimize(out[1].data);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(n - 52) * (n - 52));
}

BENCHMARK(BM_sr2xKernel<uint8_t, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<uint8_t, true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<int16_t, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sr2xKernel<int16_t, true>)->Unit(benchmark::kMillisecond);

}  // namespace

// One whole 720x576 ARGB frame enlarged by one call of the export's body, as
// a host without a tile loop of its own calls it: the call cuts the frame into
// sub-tiles and runs them on the parallel loop. Arg: threads (0 for all).
void BM_sr2xArgbWholeFrame(benchmark::State& st) {
  static const Sequence<uint8_t> seq;
  std::vector<uint8_t> argb[kFrames];
  const void* frames[kFrames];
  int pitches[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    argb[k].resize(size_t(4) * kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = &argb[k][(size_t(y) * kW + x) * 4];
        const uint8_t v = seq.frames[k].at(x, y);
        p[0] = 255, p[1] = v, p[2] = uint8_t(v / 2 + 40), p[3] = uint8_t(255 - v);
      }
    frames[k] = argb[k].data();
    pitches[k] = 4 * kW;
  }
  std::vector<uint8_t> dst(size_t(16) * kW * kH);
  const Sr2xParams p;
  const int threads = st.range(0) > 0 ? static_cast<int>(st.range(0)) : omp_get_max_threads();
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : st) {
    float balance[4] = {p.balance[0], p.balance[1], p.balance[2], p.balance[3]};
    vpbench::expectResult(st,
                          sr2xNFrames_8u(frames, pitches, kW, kH, kFrames, 0, 0, kW, kH, dst.data(), 8 * kW,
                                         p.threshold, p.sharpness, p.estimateWeight, p.counts, balance, 0),
                          1);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sr2xArgbWholeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
