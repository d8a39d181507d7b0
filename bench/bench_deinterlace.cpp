// The deinterlaced frame on 704x400 (frames/s), one thread and all cores,
// beside the bare engine over the same tile grid: what the frame adds (its
// border copy, the progress questions, the chroma line means). Goal: the
// frame within 5% of the engine.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <vector>

#include "image/core/parallel.h"
#include "interlaced_sequence.h"
#include "pipeline/frames/FrameDIY.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;

int keepGoing(void*) { return 0; }

// Five planar frames holding the sequence as luma (chroma a copy of it) at
// times 0, 8, .., 32, and the deinterlaced frame at 16 (even rows kept).
template <class T>
struct Rig {
  std::vector<std::unique_ptr<CFrameP<T>>> inputs;
  FrameList list;
  DIParams params{0, 3, 5.0f, 0.025f, 0.65f};
  DependTimesDI deps{8};
  std::unique_ptr<CFrameDIP<T>> frame;
  Rig() {
    static const vpbench::InterlacedSequence<T, kW, kH> seq;
    for (int k = 0; k < kDi5Frames; ++k) {
      inputs.push_back(std::make_unique<CFrameP<T>>(kW, kH));
      for (int c = 0; c < 3; ++c)
        for (int y = 0; y < kH; ++y)
          std::copy(seq.frames[k].rowPtr(y), seq.frames[k].rowPtr(y) + kW, inputs[k]->planes[c].rowPtr(y));
      inputs[k]->time = 8 * k;
      list.items[list.count++] = inputs[k].get();
    }
    frame = std::make_unique<CFrameDIP<T>>(kW, kH, 0, &list, &deps, &params, keepGoing, nullptr);
    (void)deps.computeTimes(16);
    frame->time = 16;
  }
};

// Arg: threads (0 for all cores); arg 1: 0 the engine alone, 1 the frame.
template <class T>
void BM_deinterlacedFrame(benchmark::State& st) {
  static Rig<T> rig;
  const int threads = st.range(0) > 0 ? static_cast<int>(st.range(0)) : omp_get_max_threads();
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  const DiTileGrid g = diTileGrid(kW, kH);
  const Image<T>* f[kDi5Frames];
  for (int k = 0; k < kDi5Frames; ++k) f[k] = &rig.inputs[k]->planes[0];
  const float threshold = sizeof(T) == 1 ? 5.0f : 640.0f;
  for (auto _ : st) {
    if (st.range(1) == 0) {
      parallelFor(g.count(), [&](int t) {
        const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
        if constexpr (sizeof(T) == 1)
          (void)di5Frames_8u_Y(f, kDi5Frames, &rig.frame->planes[0], x, y, g.tileW, g.tileH, 1, 1, threshold, 0.025f,
                               3, 0.65f);
        else
          (void)di5Frames_16s_Y(f, kDi5Frames, &rig.frame->planes[0], x, y, g.tileW, g.tileH, 1, 1, threshold,
                                0.025f, 3, 0.65f);
      });
    } else if (rig.frame->computeFrame() != 0) {
      st.SkipWithError("computeFrame failed");
      break;
    }
    benchmark::DoNotOptimize(rig.frame->planes[0].data);
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  st.SetLabel(st.range(1) == 0 ? "engine" : "frame");
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_deinterlacedFrame<uint8_t>)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_deinterlacedFrame<short>)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
