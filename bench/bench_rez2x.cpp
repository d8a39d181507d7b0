// The 2x video object through its exports, as a plug-in drives it: a
// forward sequence, one Proc per output frame (one new source frame fetched
// and converted, the 2x frame computed and written as ARGB of twice the
// size), beside the 2x engine alone on the same tile grid and frames.
// Sizes: 704 x 400 -> 1408 x 800, and PAL 720 x 576 -> 1440 x 1152.
//
// Goals: the object's overhead over the engine under 5% (with the edge
// sharpening off, which the engine does not do; at the defaults it is
// reported too); PAL at 25 frames/s or more on 8 cores.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "engines/sr2x/sr2x_frames.h"
#include "image/core/parallel.h"
#include "pipeline/frames/Frame2X.h"
#include "vidproc.h"
#include "video_clip.h"

namespace {

using vpbench::ArgbClip;
using vpbench::library;
using vpbench::threadsOf;
constexpr int kStep = vpbench::kClipStep;

// Args: width, height, threads (0: all cores), sharpEdge x 100.
void BM_rez2xProc(benchmark::State& st) {
  const int w = int(st.range(0)), h = int(st.range(1)), threads = threadsOf(st, 2);
  const float sharpEdge = float(st.range(3)) / 100.0f;
  const auto init = library().bind<decltype(&kxRez2XInit)>("kxRez2XInit");
  const auto param = library().bind<decltype(&kxRez2XParam)>("kxRez2XParam");
  const auto proc = library().bind<decltype(&kxRez2XProc)>("kxRez2XProc");
  const auto release = library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!init || !param || !proc || !release) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  ArgbClip clip(w, h);
  ObjHandle* obj = init(vpbench::serveClip, nullptr, &clip, kStep, 1, w, h, 1);
  std::vector<uint8_t> out(size_t(16) * w * h);
  vpbench::timeOutputs(st, threads, 3 * kStep, kStep, 8, "frames/s", [&](int32_t t) {
    (void)param(obj, kStep, 4.0f, 0.0f, 0.65f, 1.1f, sharpEdge, 3, 1, 0, 0);
    return proc(obj, &clip, t, out.data(), 8 * w, 2 * w, 2 * h);
  });
  (void)release(obj);
}

// The engine alone: the 2x luma of one frame over the object's grid at its
// default settings. Args: width, height, threads (0: all cores).
void BM_sr2xOnTheObjectsGrid(benchmark::State& st) {
  const int w = int(st.range(0)), h = int(st.range(1)), threads = threadsOf(st, 2);
  const ArgbClip clip(w, h);
  const Image<uint8_t>* f[7];
  for (int k = 0; k < 7; ++k) f[k] = &clip.luma[size_t(k)];
  const Sr2xParams settings = frame2XSettings(Rez2XParams{}, false, false);
  const Frame2XGrid g(w, h);
  Image<uint8_t> dst(2 * w, 2 * h);
  for (auto _ : st) {
    parallelFor(
        g.count(),
        [&](int t) {
          if (g.originX(t) < w && g.originY(t) < h)
            (void)sr2xFrames<uint8_t>(f, 7, g.originX(t), g.originY(t), g.tileW, g.tileH, &dst, settings);
        },
        threads);
    benchmark::ClobberMemory();
  }
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_rez2xProc)
    ->Args({704, 400, 1, 100})
    ->Args({704, 400, 0, 100})
    ->Args({704, 400, 1, 110})
    ->Args({704, 400, 0, 110})
    ->Args({720, 576, 0, 110})
    ->Args({720, 576, 0, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_sr2xOnTheObjectsGrid)
    ->Args({704, 400, 1})
    ->Args({704, 400, 0})
    ->Args({720, 576, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
