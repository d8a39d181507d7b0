// The denoising 2x driver on one 704x400 ARGB frame from seven frames into a
// 1408x800 frame, with the denoise-and-enlarge pipeline's tile grid (3 x 3
// tiles of 236 x 136 at this size) and its settings at noise level 10: every
// tile in the library's parallel loop on one thread and on all cores; the
// kernel alone on one tile's work images, by candidate rows and by the
// whole-image cost maps.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/denoise2x/denoise2x_kernel.h"
#include "engines/sr2x/sr2x_frames.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"
#include "bench_checked.h"
#include "panning_argb.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;
constexpr int kFrames = 7;

using Sequence = vpbench::PanningArgb<kW, kH, kFrames>;

const Sequence& sequence() {
  static const Sequence s;
  return s;
}

// Noise level 10 at strength 1: the record's defaults.
using Settings = Denoise2xParams;

// The pipeline's grid: W / 192 columns, H / 128 rows (at least 2 each), tiles
// of W / columns + 2 made even.
struct Grid {
  int nx = std::max(kW / 192, 2), ny = std::max(kH / 128, 2);
  int tw = 0, th = 0;
  Grid() {
    tw = std::min(kW, kW / nx + 2), th = std::min(kH, kH / ny + 2);
    tw += tw & 1, th += th & 1;
  }
};

// Answers the driver's result, or 1 for a tile of the grid that starts
// outside the frame (the pipeline makes no call for it).
int tile(const Sequence& s, const Settings& p, const Grid& g, int t, std::vector<uint8_t>& dst) {
  const int x = (t % g.nx) * g.tw, y = (t / g.nx) * g.th;
  if (x >= kW || y >= kH) return 1;
  return denoise2xFrames_8uARGB(s.frames, s.pitches, kW, kH, kFrames, x, y, g.tw, g.th, dst.data(), 8 * kW, p.sigma,
                                p.sharpness, p.estimateWeight, p.chromaWeight, p.counts, p.balance, 0);
}

// Arg: threads (0: all cores). The counter cpu_ms is the processor time of
// all threads per frame: on a busy machine, where the wall time of the
// parallel loop says little, it still shows the work a frame takes.
void BM_denoise2xFrame(benchmark::State& st) {
  const Sequence& s = sequence();
  const Settings p;
  const Grid g;
  std::vector<uint8_t> dst(size_t(16) * kW * kH, 0);
  const int threads = st.range(0) > 0 ? static_cast<int>(st.range(0)) : omp_get_max_threads();
  const double cpu0 = vpbench::processCpuMs();
  vpbench::Refusals refusals;
  for (auto _ : st) {
    parallelFor(g.nx * g.ny, [&](int t) { refusals.expect(tile(s, p, g, t, dst), 1); }, threads);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  refusals.report(st);
  st.counters["cpu_ms"] = (vpbench::processCpuMs() - cpu0) / static_cast<double>(st.iterations());
  st.counters["threads"] = threads;
  st.counters["tiles"] = g.nx * g.ny;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetItemsProcessed(st.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_denoise2xFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel alone on the work images of one tile (236 x 136 plus the
// margins), the frames converted afresh before every call (the prefilter
// sharpens them).
template <bool kStepwise>
void BM_denoise2xKernel(benchmark::State& st) {
  const Sequence& s = sequence();
  const Settings p;
  const Grid g;
  const Size ws = sr2xWorkSize(g.tw, g.th);
  PlanarImage<uint8_t> work[kFrames], phase[4], scratch(ws.width, ws.height);
  for (auto& ph : phase) ph.allocate(ws.width, ws.height);
  for (auto _ : st) {
    st.PauseTiming();
    for (int k = 0; k < kFrames; ++k) {
      work[k].allocate(ws.width, ws.height);
      vpbench::expectResult(st, argbToPlanar_8u(static_cast<const uint8_t*>(s.frames[k]), s.pitch, kW, kH, 200, 100,
                                                &work[k], &scratch),
                            1);
    }
    st.ResumeTiming();
    const auto kernel = kStepwise ? &denoise2xKernelStepwise_8u : &denoise2xKernel_8u;
    vpbench::expectResult(st,
                          kernel(work, 3, phase[0], phase[1], phase[2], phase[3], p.sigma, p.sharpness,
                                 p.estimateWeight, p.chromaWeight, p.counts, p.balance, 0),
                          1);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(g.tw) * g.th);
}
BENCHMARK(BM_denoise2xKernel<false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_denoise2xKernel<true>)->Unit(benchmark::kMillisecond);

}  // namespace
