// The line-accent sharpener on one 1920x1080 8-bit RGB frame through the
// effect's tile walk (columns max(1, W / 112), tiles W / columns + 17 wide,
// rounded up to even, 8-pixel overlap), 8 orientations, directional
// rebuild: tiles one after the other and tiles in parallel, on one thread
// and on all cores.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_frames.h"
#include "filters/wavelet/wldn_rgb.h"
#include "image/core/block_iterator.h"
#include "image/core/parallel.h"

namespace {

// The frame size comes from the shared bench frames; the tile arithmetic below is worked for 1920
// x 1080.
constexpr int kW = vpbench::kWidth, kH = vpbench::kHeight;

// One tile of the walk: (x, y) is the corner of the tile buffer in the frame, and curW x curH is
// the interior that run writes back, starting 8 pixels in from that corner.
struct Tile {
  int x, y, curW, curH;
};

// Holds everything both benchmarks share: the interleaved RGB source and output, the tile list and
// the tile buffer size, with the radii and band weights handed to the sharpener on every tile.
struct Frame {
  std::vector<uint8_t> src, dst;
  std::vector<Tile> tiles;
  int blockW, blockH;
  float yRadius[2] = {1.25f, 1.25f}, cRadius[2] = {2.0f, 1.25f};
  float bandWeights[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // src and dst are interleaved RGB, 3 * kW bytes a row, with no padding.
  Frame() : src(size_t(kW) * kH * 3), dst(src.size()) {
    Image<uint8_t> noise(kW * 3, kH);
    vpbench::fillSeeded(noise, 0, 20, 5);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW * 3; ++x)
        src[size_t(y) * kW * 3 + x] = uint8_t(100 + 60 * std::sin(0.05 * x) * std::cos(0.07 * y) + noise.at(x, y));
    // For 1920 x 1080: cols = 17 and rows = 9, so blockW = 112 + 17 = 129 and blockH = 120 + 17 =
    // 137, before rounding.
    const int cols = std::max(1, kW / 112), rows = std::max(1, kH / 112);
    blockW = std::min(kW, kW / cols + 17);
    blockH = std::min(kH, kH / rows + 17);
    // Adding the low bit makes each size even: 129 becomes 130 and 137 becomes 138.
    blockW += blockW & 1;
    blockH += blockH & 1;
    blockIterator it;
    // The tiles are listed once here, so every iteration walks the same list. If init returns
    // false, the list stays empty and each iteration does no work.
    if (blockIterator_init(&it, blockW, blockH, 8, 8, 0, 0, kW, kH)) do {
        tiles.push_back({it.x, it.y, it.curW, it.curH});
      } while (blockIterator_next(&it));
  }
  // Copy in (edges replicated), sharpen, copy the interior out.
  void run(const Tile& t, std::vector<uint8_t>& buf) {
    // The buffer is always blockW x blockH, so it is allocated on the first call and then reused.
    buf.resize(size_t(blockW) * blockH * 3);
    for (int y = 0; y < blockH; ++y)
      for (int x = 0; x < blockW; ++x) {
        // Clamping repeats the nearest edge pixel for tile positions that fall outside the frame.
        const int sx = std::clamp(t.x + x, 0, kW - 1), sy = std::clamp(t.y + y, 0, kH - 1);
        std::memcpy(&buf[3 * (size_t(y) * blockW + x)], &src[3 * (size_t(sy) * kW + sx)], 3);
      }
    // The copy-out below reads the interior 8 pixels in from buf's corner, which is the 8, 8
    // passed here beside curW x curH.
    static_cast<void>(wldnRGB_1s(0, buf.data(), blockW, blockH, 8, 8, t.curW, t.curH, 0, yRadius, 1.25f * 0.0625f,
                                 1.25f, 0.5f, 0.125f, 8, 5, cRadius, 1.0f, 2.0f * 0.0625f, 0.125f, 1.0f, 0.0f, 0, 1,
                                 bandWeights));
    // Only the curW x curH interior reaches dst; the 8-pixel margin is read from buf but never
    // written out.
    for (int y = 0; y < t.curH; ++y)
      std::memcpy(&dst[3 * (size_t(t.y + 8 + y) * kW + t.x + 8)], &buf[3 * (size_t(y + 8) * blockW + 8)],
                  3 * size_t(t.curW));
  }
};

// A function-local static, built on the first call before any timed loop, so building the frame is
// never timed.
Frame& frame() {
  static Frame f;
  return f;
}

// An argument of 0 means every processor OpenMP reports; a positive argument is the thread count
// itself.
int threadsOf(const benchmark::State& state) {
  return state.range(0) > 0 ? int(state.range(0)) : omp_get_num_procs();
}

void BM_LineAccentTilesSerial(benchmark::State& state) {
  omp_set_num_threads(threadsOf(state));
  Frame& f = frame();
  // One scratch buffer serves every tile and iteration.
  std::vector<uint8_t> buf;
  for (auto _ : state)
    for (const Tile& t : f.tiles) f.run(t, buf);
  // Each iteration is one whole frame.
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["threads"] = threadsOf(state);
}

void BM_LineAccentTilesParallel(benchmark::State& state) {
  omp_set_num_threads(threadsOf(state));
  Frame& f = frame();
  for (auto _ : state)
    parallelFor(int(f.tiles.size()), [&](int i) {
      // Each thread keeps its own scratch buffer, so tiles running at once never share one.
      thread_local std::vector<uint8_t> buf;
      f.run(f.tiles[i], buf);
    });
  state.SetItemsProcessed(state.iterations());
  state.counters["threads"] = threadsOf(state);
}

}  // namespace

// Arg(1) runs one thread and Arg(0) runs all cores.
BENCHMARK(BM_LineAccentTilesSerial)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LineAccentTilesParallel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
