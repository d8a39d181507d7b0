// The tiled frame drivers: a multi-frame engine run over a whole frame, tile
// by tile on the parallel loop, with per-tile progress and stop.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/di5/di5_argb.h"
#include "engines/srfilt/srfilt_argb.h"
#include "filters/v5/srdizoom.h"
#include "filters/v5/v5_tiles.h"
#include "image/core/host_frame.h"
#include "image/core/parallel.h"
#include "vpp/core.h"

namespace {

constexpr int kDi5Count = 5;
constexpr int kTwoXFrames = 7;
constexpr int kMaxSameSizeFrames = 9;
constexpr float kMinThreshold = 4.0f;
constexpr float kFusion = 0.05f;
constexpr int kMotionCandidates = 2;

// A grid of at least 2 x 2 tiles of about cellW x cellH, each tile `extra`
// wider and higher than its share, made even and at most the frame.
TileGrid gridOf(int width, int height, int cellW, int cellH, int extra) {
  TileGrid g;
  g.nx = std::max(width / cellW, 2);
  g.ny = std::max(height / cellH, 2);
  g.tileW = v5::evenUp(std::min(width, width / g.nx + extra));
  g.tileH = v5::evenUp(std::min(height, height / g.ny + extra));
  return g;
}

// Runs engine(x, y) for every tile of the grid that starts inside the
// frame, while no answer has said stop; after each tile (run or skipped),
// inside the library's critical section, adds the progress step and asks
// the callback while the loop runs. Answers 1 when every tile ran, 0 when
// stopped or when an engine threw (the remaining tiles are then skipped).
template <class Engine>
int runTiles(const TileGrid& g, int width, int height, PipelineProgressCallback callback, void* user,
             int progressFrom, int progressTo, Engine&& engine) {
  const int tiles = g.tiles();
  const int64_t step = v5::progressStep(progressFrom, progressTo, tiles);
  std::atomic<int> running{1};
  int64_t progress = progressFrom;
  try {
    parallelFor(tiles, [&](int t) {
      const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
      if (running.load(std::memory_order_relaxed) == 1 && x < width && y < height) engine(x, y);
      std::lock_guard<std::mutex> lock(libraryCriticalSection());
      progress += step;
      if (running.load(std::memory_order_relaxed) == 1 && callback != nullptr) {
        if (callback(user, v5::progressValue(progress)) == 0) running.store(0, std::memory_order_relaxed);
      }
    });
  } catch (...) {
    return 0;
  }
  return running.load();
}

// The colour of the last column from the one before it, then of the last
// row from the row above.
void replicateLastColumnAndRow(uint8_t* img, int step, int width, int height) {
  if (width >= 2)
    for (int y = 0; y < height; ++y) {
      uint8_t* r = vpp::row(img, step, y) + 4 * static_cast<ptrdiff_t>(width - 1);
      std::memcpy(r, r - 4, 3);
    }
  if (height >= 2) {
    const uint8_t* above = vpp::row(img, step, height - 2);
    uint8_t* last = vpp::row(img, step, height - 1);
    for (ptrdiff_t x = 0; x < width; ++x) std::memcpy(last + 4 * x, above + 4 * x, 3);
  }
}

}  // namespace

namespace v5 {

bool framesUsable(const uint8_t* const* frames, int count, int step, int width, int height, const uint8_t* dst,
                  int dstStep, int dstWidth, int dstHeight) {
  if (frames == nullptr || count < 1) return false;
  for (int i = 0; i < count; ++i)
    if (!hostFrameUsable(frames[i], step, width, height)) return false;
  return hostFrameUsable(dst, dstStep, dstWidth, dstHeight);
}

void deinterlaceTiles(const uint8_t* const window[5], int step, int width, int height, uint8_t* out, int outStep,
                      int firstFlag, int secondFlag, float threshold) {
  const TileGrid g = deinterlaceGrid_v5(width, height);
  const EngineFrames in(window, kDi5Count, step);
  uint8_t* engineOut = alphaFirst(out);
  parallelFor(g.tiles(), [&](int t) {
    const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
    // The engine answers 0 only for a tile outside the frame, which it leaves alone.
    (void)di5Frames_8uARGB_Y(in.frames, in.steps, kDi5Count, engineOut, outStep, width, height, x, y, g.tileW,
                             g.tileH, firstFlag, secondFlag, threshold, kFusion, kMotionCandidates, v5::kBalance, 0);
  });
}

}  // namespace v5

TileGrid denoise2xGrid_v5(int width, int height) { return gridOf(width, height, 192, 128, 2); }
TileGrid enhanceGrid_v5(int width, int height) { return gridOf(width, height, 96, 96, 1); }

TileGrid deinterlaceGrid_v5(int width, int height) {
  TileGrid g = gridOf(std::abs(width), std::abs(height), 128, 128, 1);
  // The tile rows in pairs of lines of each field: one more line when the
  // height is not a multiple of four, and one more again when that leaves it
  // odd. The engine keeps its field relative to the tile's first row, so a
  // band that started on an odd row would keep the other field (another
  // instant), and the row above it would be written by no tile.
  g.tileH = std::min(std::abs(height), std::abs(height) / g.ny + 1);
  if (g.tileH % 4 != 0) ++g.tileH;
  if (g.tileH % 2 != 0) ++g.tileH;
  return g;
}

DenoiseSettings denoiseSettings_v5(const float noise[3], float strength) {
  DenoiseSettings s;
  s.N = noise[0] + 0.5f * (noise[1] + noise[2]);
  s.mode = strength < 0.5f ? 2 : (strength < 1.5f ? 3 : 4);
  s.L = strength * s.N;
  s.T = std::max({s.N, kMinThreshold, s.L});
  s.threshold = std::max(kMinThreshold, s.L);
  s.originalWeight = 0.5f / static_cast<float>(s.mode + 1);
  return s;
}

int denoiseAndEnhance_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height, uint8_t* dst,
                         int dstStep, const float noise[3], float strength, float sharpness,
                         PipelineProgressCallback callback, void* user, int progressFrom, int progressTo) {
  // An even count leaves its last frame out: the engine takes an odd count
  // around the middle.
  const int n = v5::oddCount(nFrames);
  if (n < 3 || n > kMaxSameSizeFrames || noise == nullptr) return 0;
  if (!v5::framesUsable(frames, n, step, width, height, dst, dstStep, width, height)) return 0;

  const DenoiseSettings s = denoiseSettings_v5(noise, strength);
  const int strengthPair[2] = {s.mode, s.mode};
  const v5::EngineFrames in(frames, n, step);
  const TileGrid g = enhanceGrid_v5(width, height);
  return runTiles(g, width, height, callback, user, progressFrom, progressTo, [&](int x, int y) {
    // Every tile here starts inside the frame: the engine answers 1.
    (void)srFilt_NFrames_YC(0, in.frames, in.steps, width, height, n, x, y, g.tileW, g.tileH, v5::alphaFirst(dst),
                            dstStep, s.threshold, sharpness, s.originalWeight, 1.0f, strengthPair, v5::kBalance, 0);
  });
}

int denoiseAnd2X_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height, uint8_t* dst,
                    int dstStep, const float noise[3], float strength, float sharpness,
                    PipelineProgressCallback callback, void* user, int progressFrom, int progressTo) {
  if (nFrames != kTwoXFrames || noise == nullptr || !v5::twoXAddressable(width, height)) return 0;
  const int dstWidth = 2 * width, dstHeight = 2 * height;
  if (!v5::framesUsable(frames, kTwoXFrames, step, width, height, dst, dstStep, dstWidth, dstHeight)) return 0;

  const v5::TwoXEngineSettings e(denoiseSettings_v5(noise, strength));
  const v5::EngineFrames in(frames, kTwoXFrames, step);
  const TileGrid g = denoise2xGrid_v5(width, height);
  const int done = runTiles(g, width, height, callback, user, progressFrom, progressTo, [&](int x, int y) {
    // Every tile here starts inside the frame: the engine answers 1.
    (void)denoise2xFrames_8uARGB(in.frames, in.steps, width, height, kTwoXFrames, x, y, g.tileW, g.tileH,
                                 v5::alphaFirst(dst), dstStep, e.thresholds, sharpness, e.estimateWeight,
                                 e.chromaWeight, e.strengthPair, e.balance, 0);
  });
  // The engine leaves the last column and row of the enlargement to its
  // caller: they repeat their neighbours.
  if (done == 1) replicateLastColumnAndRow(dst, dstStep, dstWidth, dstHeight);
  return done;
}

int deinterlace5Frames_Y(const uint8_t* const* frames, int nFrames, int step, int width, int height, uint8_t* dst,
                         int dstStep, float threshold, int fieldParity, int invert) {
  if (nFrames != kDi5Count || !v5::framesUsable(frames, kDi5Count, step, width, height, dst, dstStep, width, height))
    return 0;
  const int second = fieldParity == 0 ? 1 : 0;
  const int first = invert == 0 ? fieldParity : second;
  try {
    v5::deinterlaceTiles(frames, step, width, height, dst, dstStep, first, second, threshold);
  } catch (...) {
    return 0;
  }
  return 1;
}
