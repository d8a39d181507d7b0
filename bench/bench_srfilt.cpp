// The same-size N-frame filter on one 704x400 ARGB frame from nine frames,
// with the effect's tile grid (7 x 4 tiles of 102 x 102 at this size) and
// defaults: every tile in the library's parallel loop on one thread and on
// all cores, and the tiles called one after another as the effect does; the
// kernel alone on one tile's work images.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_checked.h"
#include "panning_argb.h"
#include "engines/srfilt/srfilt_argb.h"
#include "engines/srfilt/srfilt_kernel.h"
#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;
constexpr int kFrames = 9;

using Sequence = vpbench::PanningArgb<kW, kH, kFrames>;

const Sequence& sequence() {
  static const Sequence s;
  return s;
}

// The effect's defaults: threshold 6, sharpness 1.5, strength 2, balance
// 0.625, pixel weight 0.08 / 3, chroma weight 1.
struct Settings {
  float threshold = 6.0f, sharpness = 1.5f, weight = 0.08f / 3.0f, chroma = 1.0f, balance = 0.625f;
  int counts[2] = {2, 2};
};

// The effect's grid: W / 96 columns, H / 96 rows, tiles of W / columns + 1
// made even.
struct Grid {
  int nx = std::max(kW / 96, 1), ny = std::max(kH / 96, 1);
  int tw = 0, th = 0;
  Grid() {
    tw = std::min(kW, kW / nx + 1), th = std::min(kH, kH / ny + 1);
    tw += tw & 1, th += th & 1;
    nx = (kW + tw - 1) / tw, ny = (kH + th - 1) / th;
  }
};

[[nodiscard]] int tile(const Sequence& s, const Settings& p, const Grid& g, int t, std::vector<uint8_t>& dst) {
  return srFilt_NFrames_YC(0, s.frames, s.pitches, kW, kH, kFrames, (t % g.nx) * g.tw, (t / g.nx) * g.th, g.tw, g.th,
                           dst.data(), 4 * kW, p.threshold, p.sharpness, p.weight, p.chroma, p.counts, p.balance, 0);
}

// Arg: threads (0: all cores; -1: tiles in sequence, no parallel loop). The
// counter cpu_ms is the processor time of all threads per frame (waits of
// the team included): on a busy machine, where the wall time of the
// parallel loop says little, it still shows the work a frame takes.
void BM_srFiltFrame(benchmark::State& st) {
  const Sequence& s = sequence();
  const Settings p;
  const Grid g;
  std::vector<uint8_t> dst(size_t(4) * kW * kH, 0);
  const int mode = static_cast<int>(st.range(0));
  const int threads = mode > 0 ? mode : omp_get_max_threads();
  const double cpu0 = vpbench::processCpuMs();
  vpbench::Refusals refusals;
  for (auto _ : st) {
    if (mode < 0) {
      for (int t = 0; t < g.nx * g.ny; ++t) refusals.expect(tile(s, p, g, t, dst), 1);
    } else {
      parallelFor(
          g.nx * g.ny, [&](int t) { refusals.expect(tile(s, p, g, t, dst), 1); }, threads);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  refusals.report(st);
  st.counters["cpu_ms"] = (vpbench::processCpuMs() - cpu0) / static_cast<double>(st.iterations());
  st.counters["threads"] = mode < 0 ? 1 : threads;
  st.counters["tiles"] = g.nx * g.ny;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetItemsProcessed(st.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_srFiltFrame)->Arg(-1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel alone on the work images of one tile (102 + 56 square), the
// frames converted afresh before every call (the prefilter sharpens them);
// beside it the stepwise kernel, whose candidates go through the
// whole-image cost maps.
template <bool kStepwise>
void BM_srFiltKernel(benchmark::State& st) {
  const Sequence& s = sequence();
  const Settings p;
  const int n = 102 + 56;
  PlanarImage<uint8_t> work[kFrames], out, scratch(n, n);
  const int range[2] = {4, 4};
  for (auto _ : st) {
    st.PauseTiming();
    for (int k = 0; k < kFrames; ++k) {
      work[k].allocate(n, n);
      vpbench::expectResult(
          st, argbToPlanar_8u(static_cast<const uint8_t*>(s.frames[k]), s.pitch, kW, kH, 200, 100, &work[k], &scratch),
          1);
    }
    st.ResumeTiming();
    const auto kernel = kStepwise ? &srFiltKernelStepwise_8u : &srFiltKernel_8u;
    vpbench::expectResult(
        st, kernel(work, 4, out, p.threshold, p.sharpness, p.weight, p.chroma, p.counts, p.balance, range, 0), 1);
    benchmark::DoNotOptimize(out.p0);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(n - 48) * (n - 48));
}
BENCHMARK(BM_srFiltKernel<false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_srFiltKernel<true>)->Unit(benchmark::kMillisecond);

}  // namespace
