// The deinterlace engine on one 704x400 frame (one output field rebuilt per
// frame), every tile of the deinterlaced frame's tile grid (5 x 3 tiles of
// 142 x 136 at this size), from five interlaced frames: 8- and 16-bit, one
// thread and all cores; the kernel alone on the field tiles of one grid tile.
// Goal: at least 150 frames/s on 8 cores.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bench_checked.h"
#include "bench_frames.h"
#include "interlaced_sequence.h"
#include "engines/di5/di5_frames.h"
#include "engines/di5/di5_kernel.h"
#include "image/core/parallel.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;
constexpr int kFrames = kDi5Frames;

template <class T>
using Sequence = vpbench::InterlacedSequence<T, kW, kH>;

// The deinterlaced frame's tile grid: W / 128 columns and H / 128 rows, at
// least 2 each; tiles of W / nx + 2 (at most W, made even) by H / ny + 2 (at
// most H, rounded up to a multiple of 4).
struct Grid {
  int nx = std::max(kW / 128, 2), ny = std::max(kH / 128, 2);
  int tileW = 0, tileH = 0;
  Grid() {
    tileW = std::min(kW / nx + 2, kW);
    tileW += tileW & 1;
    tileH = std::min(kH / ny + 2, kH);
    tileH = (tileH + 3) / 4 * 4;
  }
};

// The effect's defaults: threshold 5 (8-bit units), fusion 0.025, three
// candidates, balance 0.65.
constexpr float kThreshold = 5.0f, kFusion = 0.025f, kBalance = 0.65f;
constexpr int kCandidates = 3;

int run(const Image<uint8_t>* f[], int x, int y, int w, int h, Image<uint8_t>* d) {
  return di5Frames_8u_Y(f, kFrames, d, x, y, w, h, 1, 1, kThreshold, kFusion, kCandidates, kBalance);
}
int run(const Image<int16_t>* f[], int x, int y, int w, int h, Image<int16_t>* d) {
  return di5Frames_16s_Y(f, kFrames, d, x, y, w, h, 1, 1, 128.0f * kThreshold, kFusion, kCandidates, kBalance);
}

// Arg: threads (0 for all cores).
template <class T>
void BM_di5Frame(benchmark::State& st) {
  static const Sequence<T> seq;
  const Grid g;
  const int threads = st.range(0) > 0 ? static_cast<int>(st.range(0)) : omp_get_max_threads();
  Image<T> dst(kW, kH);
  const Image<T>* f[kFrames];
  std::copy(seq.pointers, seq.pointers + kFrames, f);
  for (auto _ : st) {
    parallelFor(
        g.nx * g.ny, [&](int t) { run(f, (t % g.nx) * g.tileW, (t / g.nx) * g.tileH, g.tileW, g.tileH, &dst); },
        threads);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetItemsProcessed(st.iterations() * int64_t(kW) * kH);
}

BENCHMARK(BM_di5Frame<uint8_t>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_di5Frame<int16_t>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel alone on the nine field tiles of one grid tile (218 x 144).
template <class T>
void BM_di5Kernel(benchmark::State& st) {
  static const Sequence<T> seq;
  const Grid g;
  const Size ts = di5FieldTileSize(g.tileW, g.tileH);
  Image<T> in[9], kept, rebuilt(ts.width, ts.height);
  for (int i = 0; i < 9; ++i) {
    in[i].allocate(ts.width, ts.height);
    const Image<T>& f = seq.frames[(i + 2) % kFrames];
    for (int y = 0; y < ts.height; ++y)
      std::copy(f.rowPtr(2 * y + (i & 1)), f.rowPtr(2 * y + (i & 1)) + ts.width, in[i].rowPtr(y));
  }
  const float threshold = sizeof(T) == 1 ? kThreshold : 128.0f * kThreshold;
  for (auto _ : st) {
    if constexpr (sizeof(T) == 1)
      vpbench::expectResult(st,
                            di5Kernel_8u(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], kept, rebuilt,
                                         threshold, kFusion, kCandidates, kBalance, 0),
                            1);
    else
      vpbench::expectResult(st,
                            di5Kernel_16s(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], kept, rebuilt,
                                          threshold, kFusion, kCandidates, kBalance, 0),
                            1);
    benchmark::DoNotOptimize(rebuilt.data);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(ts.width - 2 * kDi5Border) * (ts.height - 2 * kDi5Border));
}

BENCHMARK(BM_di5Kernel<uint8_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_di5Kernel<int16_t>)->Unit(benchmark::kMillisecond);

}  // namespace
