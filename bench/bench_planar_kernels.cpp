// The planar multi-frame kernels: motion 2x, motion deinterlace and the
// detail-layer filters, on one 256 x 256 work area (one thread) and on every
// tile of a 704 x 400 frame in the parallel loop (all cores).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <omp.h>

#include "bench_checked.h"
#include "engines/denoise2x/motion2x_kernel.h"
#include "engines/rgbdi/motion_di5_kernel.h"
#include "engines/srfilt/detail_filt_kernel.h"
#include "image/core/parallel.h"

namespace {

constexpr int kArea = 256;
constexpr int kFrameW = 704, kFrameH = 400;
constexpr int kTileW = 128, kTileH = 100;  // work area of one tile: 6 x 4 tiles

// n frames of w x h: a moving texture with seeded noise, scaled to 0..top.
template <class T>
std::vector<PlanarImage<T>> sequence(int n, int w, int h, int top) {
  std::vector<PlanarImage<T>> f(n);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-6, 6);
  const double scale = top / 255.0;
  for (int t = 0; t < n; ++t) {
    f[t].allocate(w, h);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double v = 128 + 90 * std::sin(0.09 * (x - 1.5 * t)) * std::cos(0.07 * (y + 0.5 * t)) + 8 * p;
          f[t].rowPtr(p, y)[x] = static_cast<T>(std::clamp(v + noise(rng), 0.0, 255.0) * scale);
        }
  }
  return f;
}

// The window of every frame at (x, y) of size w x h.
template <class T>
void cut(const std::vector<PlanarImage<T>>& src, int x, int y, int w, int h, std::vector<PlanarImage<T>>& dst) {
  dst.resize(src.size());
  for (size_t t = 0; t < src.size(); ++t) {
    if (dst[t].width != w || dst[t].height != h) dst[t].allocate(w, h);
    for (int p = 0; p < 3; ++p)
      for (int r = 0; r < h; ++r)
        std::copy(src[t].rowPtr(p, y + r) + x, src[t].rowPtr(p, y + r) + x + w, dst[t].rowPtr(p, r));
  }
}

const float kSigma[4] = {6.0f, 6.0f, 6.0f, 6.0f};
const float kWeight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};

struct Motion2x {
  static constexpr int bx = kMotion2xBorderX, by = kMotion2xBorderY, frames = 7;
  using T = uint8_t;
  static constexpr int top = 255;
  [[nodiscard]] static int run(std::vector<PlanarImage<T>>& f, std::vector<PlanarImage<T>>& out) {
    out.resize(4);
    return motion2xKernel_8uP3(f.data(), 3, out[0], out[1], out[2], out[3], kSigma, kWeight, 4, 0);
  }
};
struct MotionDi5 {
  static constexpr int bx = kMotionDi5BorderX, by = kMotionDi5BorderY, frames = 9;
  using T = uint8_t;
  static constexpr int top = 255;
  [[nodiscard]] static int run(std::vector<PlanarImage<T>>& f, std::vector<PlanarImage<T>>& out) {
    out.resize(2);
    return motionDi5Kernel_8uP3(f[4], f[3], f[2], f[1], f[0], f[5], f[6], f[7], f[8], out[0], out[1], 0, 6.0f, 6.0f,
                                1.0f, 0.05f, 4);
  }
};
template <class S>
struct DetailFilt {
  static constexpr int bx = kDetailFiltBorder, by = kDetailFiltBorder, frames = 7;
  using T = S;
  static constexpr int top = sizeof(S) == 1 ? 255 : 32767;
  [[nodiscard]] static int run(std::vector<PlanarImage<T>>& f, std::vector<PlanarImage<T>>& out) {
    out.resize(1);
    return detailFiltKernelP3<T>(f.data(), 3, out[0], sizeof(S) == 1 ? 10.0f : 1280.0f, 1.0f, 6, 0);
  }
};

// One call on a 256 x 256 work area, one thread. The detail filters
// overwrite their frames, so every iteration starts from fresh copies (the
// copy is timed too; it is small against the kernel).
template <class K>
void BM_workArea(benchmark::State& st) {
  using T = typename K::T;
  const int w = kArea + 2 * K::bx, h = kArea + 2 * K::by;
  const auto src = sequence<T>(K::frames, w, h, K::top);
  std::vector<PlanarImage<T>> f, out;
  for (auto _ : st) {
    cut(src, 0, 0, w, h, f);
    vpbench::expectResult(st, K::run(f, out), 1);
    benchmark::DoNotOptimize(out[0].p0);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(kArea) * kArea);
}

// Every tile of a 704 x 400 frame (work areas of 128 x 100, each cut with
// its border from a bordered sequence) on the parallel loop, all cores.
template <class K>
void BM_wholeFrame(benchmark::State& st) {
  using T = typename K::T;
  const int nx = (kFrameW + kTileW - 1) / kTileW, ny = kFrameH / kTileH;
  const auto src = sequence<T>(K::frames, kFrameW + 2 * K::bx, kFrameH + 2 * K::by, K::top);
  const int tw = kTileW + 2 * K::bx, th = kTileH + 2 * K::by;
  vpbench::Refusals refusals;
  for (auto _ : st) {
    parallelFor(nx * ny, [&](int i) {
      std::vector<PlanarImage<T>> f, out;
      const int x = std::min((i % nx) * kTileW, kFrameW - kTileW), y = (i / nx) * kTileH;
      cut(src, x, y, tw, th, f);
      refusals.expect(K::run(f, out), 1);
      benchmark::DoNotOptimize(out[0].p0);
    });
  }
  refusals.report(st);
  st.counters["threads"] = omp_get_max_threads();
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetItemsProcessed(st.iterations() * int64_t(kFrameW) * kFrameH);
}

}  // namespace

BENCHMARK(BM_workArea<Motion2x>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_workArea<MotionDi5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_workArea<DetailFilt<uint8_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_workArea<DetailFilt<int16_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wholeFrame<Motion2x>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_wholeFrame<MotionDi5>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_wholeFrame<DetailFilt<uint8_t>>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_wholeFrame<DetailFilt<int16_t>>)->Unit(benchmark::kMillisecond)->UseRealTime();
