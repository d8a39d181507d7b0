// The deinterlacing video objects through their exports, as a plug-in drives
// them over a forward interlaced clip of 704 x 400, beside their engines
// alone on the same tile grids:
//   - deinterlacing (frames/s): one Proc per frame at 8n, one new source
//     fetched and converted, one deinterlaced frame, the output written;
//     the engine: di5Frames_8u_Y over the frame's grid;
//   - deinterlace-then-2x at field rate, 704 x 400 -> 1408 x 800 (fields/s):
//     one Proc per field at 4n, one new deinterlaced frame, the 2x frame, the
//     output written (a new source every other field); the engines: the
//     same deinterlacing plus sr2xFrames over the 2x frame's grid.
// Goal: the objects' overhead over their engines under 5% (2x with the edge
// sharpening off, which the engine does not do; the default is reported too).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "engines/di5/di5_frames.h"
#include "engines/sr2x/sr2x_frames.h"
#include "image/core/parallel.h"
#include "pipeline/frames/Frame2X.h"
#include "pipeline/frames/FrameDIY.h"
#include "vidproc.h"
#include "video_clip.h"

namespace {

using vpbench::ArgbClip;
using vpbench::library;
using vpbench::threadsOf;
constexpr int kStep = vpbench::kClipStep;
constexpr int kW = 704, kH = 400;

// The deinterlacing settings of both objects and of the engine alone.
constexpr int kLowerFieldFirst = 0;
constexpr int kCandidates = 2;
constexpr float kDiThreshold = 5.0f, kFusion = 0.025f, kBalance = 0.65f;

const ArgbClip& interlacedClip() {
  static const ArgbClip clip(kW, kH, true);
  return clip;
}

// Arg: threads (0: all cores).
void BM_deInterlaceProc(benchmark::State& st) {
  const int threads = threadsOf(st, 0);
  const auto init = library().bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto param = library().bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  const auto proc = library().bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  const auto release = library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!init || !param || !proc || !release) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  auto* clip = const_cast<ArgbClip*>(&interlacedClip());
  ObjHandle* obj = init(vpbench::serveClip, nullptr, clip, kStep, 1, kW, kH, 1);
  std::vector<uint8_t> out(size_t(4) * kW * kH);
  vpbench::timeOutputs(st, threads, 2 * kStep, kStep, 4, "frames/s", [&](int32_t t) {
    (void)param(obj, kLowerFieldFirst, kCandidates, kDiThreshold, kFusion, kBalance, kStep);
    return proc(obj, clip, t, out.data(), 4 * kW, kW, kH);
  });
  (void)release(obj);
}

// Args: threads (0: all cores), sharpEdge x 100.
void BM_rezDI2XProc(benchmark::State& st) {
  const int threads = threadsOf(st, 0);
  const float sharpEdge = float(st.range(1)) / 100.0f;
  const auto init = library().bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit");
  const auto param = library().bind<decltype(&kxRezDI2XParam)>("kxRezDI2XParam");
  const auto proc = library().bind<decltype(&kxRezDI2XProc)>("kxRezDI2XProc");
  const auto release = library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!init || !param || !proc || !release) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  auto* clip = const_cast<ArgbClip*>(&interlacedClip());
  ObjHandle* obj = init(vpbench::serveClip, nullptr, clip, kStep, 1, kW, kH, 1);
  std::vector<uint8_t> out(size_t(16) * kW * kH);
  vpbench::timeOutputs(st, threads, 4 * kStep, kStep / 2, 8, "fields/s", [&](int32_t t) {
    (void)param(obj, kStep, kLowerFieldFirst, kCandidates, kDiThreshold, kFusion, kBalance, 4.0f, 0.0f, 0.65f, 1.1f,
                sharpEdge, 3, 1, 0, 0);
    return proc(obj, clip, t, out.data(), 8 * kW, 2 * kW, 2 * kH);
  });
  (void)release(obj);
}

// The engines alone, what one output asks of them. Args: threads (0: all
// cores), 0 deinterlacing only, 1 deinterlacing then 2x.
void BM_enginesOnTheObjectsGrids(benchmark::State& st) {
  const int threads = threadsOf(st, 0);
  const bool enlarge = st.range(1) != 0;
  const ArgbClip& clip = interlacedClip();
  const Image<uint8_t>* fields[kDi5Frames];
  for (int k = 0; k < kDi5Frames; ++k) fields[k] = &clip.luma[size_t(k)];
  const Image<uint8_t>* frames[7];
  for (int k = 0; k < 7; ++k) frames[k] = &clip.luma[size_t(k)];
  const DiTileGrid dg = diTileGrid(kW, kH);
  const Frame2XGrid g(kW, kH);
  Rez2XParams p;
  p.sharpEdge = 1.0f;
  const Sr2xParams settings = frame2XSettings(p, false, false);
  Image<uint8_t> progressive(kW, kH), enlarged(2 * kW, 2 * kH);
  const ParallelOptions team(threads);
  for (auto _ : st) {
    parallelFor(
        dg.count(),
        [&](int t) {
          const int x = (t % dg.nx) * dg.tileW, y = (t / dg.nx) * dg.tileH;
          if (x < kW && y < kH)
            (void)di5Frames_8u_Y(fields, kDi5Frames, &progressive, x, y, dg.tileW, dg.tileH, 1, 1, kDiThreshold,
                                 kFusion, kCandidates, kBalance);
        },
        team);
    if (enlarge)
      parallelFor(
          g.count(),
          [&](int t) {
            if (g.originX(t) < kW && g.originY(t) < kH)
              (void)sr2xFrames<uint8_t>(frames, 7, g.originX(t), g.originY(t), g.tileW, g.tileH, &enlarged, settings);
          },
          team);
    benchmark::ClobberMemory();
  }
  st.SetLabel(enlarge ? "deinterlace + 2x" : "deinterlace");
  st.counters["threads"] = threads;
  st.counters[enlarge ? "fields/s" : "frames/s"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_deInterlaceProc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_rezDI2XProc)
    ->Args({1, 100})
    ->Args({0, 100})
    ->Args({0, 110})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_enginesOnTheObjectsGrids)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
