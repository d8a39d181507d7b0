// The deinterlace drivers of packed RGB frames on one 704x400 frame from
// five interlaced frames: the whole frame on one thread, and the serial
// pipeline's overlapping blocks of that frame (blocks of 312 x 286 with
// margins of 38 columns and 76 rows, 3 x 3 of them) as tile copies in the
// library's parallel loop on all cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engines/rgbdi/di5_frames_rgb.h"
#include "image/core/block_iterator.h"
#include "image/core/parallel.h"

namespace {

constexpr int kW = 704;
constexpr int kH = 400;
constexpr int kFrames = 5;

// A textured scene panning by (1.5, -0.5) samples per field, each colour
// channel its own pattern, woven into interlaced packed RGB frames.
struct RgbSequence {
  std::vector<uint8_t> frames[kFrames];
  RgbSequence() {
    for (int k = 0; k < kFrames; ++k) {
      frames[k].resize(size_t(3) * kW * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int field = 2 * k + (y & 1);
          const double u = x - 1.5 * field, v = y + 0.5 * field;
          for (int c = 0; c < 3; ++c) {
            const double s = 120 + 60 * std::sin(0.21 * u + 0.07 * v + c) * std::cos(0.05 * u - 0.19 * v - 0.5 * c);
            frames[k][size_t(3) * (size_t(y) * kW + x) + c] = static_cast<uint8_t>(s + ((x * 7 + y * 13 + c) % 9));
          }
        }
    }
  }
};

const RgbSequence& sequence() {
  static const RgbSequence s;
  return s;
}

// The serial pipeline's settings: threshold 5, fusion 0.05, chroma 1.0, two
// candidates, balance 0.62, sigmas 4; the motion driver with sigmas 6 and
// three candidates.
const float kSigmas[2] = {4.0f, 4.0f};
int di5(uint8_t* const f[], int w, int h) {
  return di5Frames_8uRGB(f, w, h, 1, 1, 5.0f, 0.05f, 1.0f, 2, 0.62f, kSigmas, 0);
}
int motion(uint8_t* const f[], int w, int h) { return di5FramesMotion_8uRGB(f, w, h, 1, 1, 0, 6.0f, 6.0f, 3); }

using Driver = int (*)(uint8_t* const[], int, int);

void wholeFrame(benchmark::State& st, Driver driver) {
  std::vector<uint8_t> frames[kFrames];
  uint8_t* ptr[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    frames[k] = sequence().frames[k];
    ptr[k] = frames[k].data();
  }
  for (auto _ : st) {
    st.PauseTiming();
    frames[2] = sequence().frames[2];
    st.ResumeTiming();
    benchmark::DoNotOptimize(driver(ptr, kW, kH));
  }
  st.counters["frames/s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

// The serial pipeline's walk: nx = max(W / 180, 1), ny = max(H / 104, 1);
// blocks of min(W, W / nx + 77) x min(H, H / ny + 153), made even; margins
// 38 and 76.
struct Block {
  int x, y;
};
std::vector<Block> blocks(int& bw, int& bh) {
  const int nx = std::max(kW / 180, 1), ny = std::max(kH / 104, 1);
  bw = std::min(kW, kW / nx + 77);
  bw += bw & 1;
  bh = std::min(kH, kH / ny + 153);
  bh += bh & 1;
  std::vector<Block> out;
  blockIterator it;
  if (blockIterator_init(&it, bw, bh, 38, 76, 0, 0, kW, kH)) do {
      out.push_back({it.x, it.y});
    } while (blockIterator_next(&it));
  return out;
}

// One block of a frame, edge-replicated outside it.
void cut(const std::vector<uint8_t>& f, int x0, int y0, int bw, int bh, std::vector<uint8_t>& tile) {
  tile.resize(size_t(3) * bw * bh);
  for (int y = 0; y < bh; ++y) {
    const int sy = std::clamp(y0 + y, 0, kH - 1);
    for (int x = 0; x < bw; ++x) {
      const int sx = std::clamp(x0 + x, 0, kW - 1);
      std::copy_n(&f[size_t(3) * (size_t(sy) * kW + sx)], 3, &tile[size_t(3) * (size_t(y) * bw + x)]);
    }
  }
}

void blockWalk(benchmark::State& st, Driver driver) {
  int bw = 0, bh = 0;
  const std::vector<Block> walk = blocks(bw, bh);
  struct Tiles {
    std::vector<uint8_t> t[kFrames];
    uint8_t* ptr[kFrames];
  };
  for (auto _ : st) {
    parallelForScratch(
        int(walk.size()), [] { return Tiles{}; },
        [&](Tiles& s, int i) {
          for (int k = 0; k < kFrames; ++k) {
            cut(sequence().frames[k], walk[i].x, walk[i].y, bw, bh, s.t[k]);
            s.ptr[k] = s.t[k].data();
          }
          benchmark::DoNotOptimize(driver(s.ptr, bw, bh));
        });
  }
  st.counters["blocks"] = double(walk.size());
  st.counters["frames/s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_di5FramesRgb_wholeFrame_1thread(benchmark::State& st) {
  wholeFrame(st, di5);
}
void BM_di5FramesMotionRgb_wholeFrame_1thread(benchmark::State& st) {
  wholeFrame(st, motion);
}
void BM_di5FramesRgb_blocks_allCores(benchmark::State& st) {
  blockWalk(st, di5);
}
void BM_di5FramesMotionRgb_blocks_allCores(benchmark::State& st) {
  blockWalk(st, motion);
}

BENCHMARK(BM_di5FramesRgb_wholeFrame_1thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_di5FramesMotionRgb_wholeFrame_1thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_di5FramesRgb_blocks_allCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_di5FramesMotionRgb_blocks_allCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
