// The serial twins of the tiled drivers: one thread walks overlapping tiles,
// copies them to packed RGB and runs the packed engines on the copies.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/rgbdi/di5_frames_rgb.h"
#include "engines/srfilt/srfilt_rgb.h"
#include "filters/v5/srdizoom.h"
#include "filters/v5/v5_tiles.h"
#include "image/core/block_iterator.h"
#include "image/frames/tile_copy.h"

namespace {

constexpr int kMaxFrames = 9;
constexpr int kTwoXFrames = 7;
constexpr int kDi5Frames = 5;

// The walk of one twin: tiles of blockW x blockH with margins overlapX,
// overlapY, and the nx x ny cells its progress step counts.
struct Walk {
  int blockW, blockH, overlapX, overlapY, nx, ny;
};

// A walk with nx = max(side / cell, 1) cells and blocks of side / nx + extra,
// at most the frame, made even.
Walk walkOf(int width, int height, int cellW, int cellH, int extraW, int extraH, int overlapX, int overlapY) {
  Walk w;
  w.nx = std::max(width / cellW, 1);
  w.ny = std::max(height / cellH, 1);
  w.blockW = v5::evenUp(std::min(width, width / w.nx + extraW));
  w.blockH = v5::evenUp(std::min(height, height / w.ny + extraH));
  w.overlapX = overlapX;
  w.overlapY = overlapY;
  return w;
}

// Copies every frame's tile into its packed buffer and runs
// engine(tiles, it) on each tile of the walk; with `reports`, adds the
// progress step after each tile and asks the callback. Answers 1 when every
// tile ran; 0 when the walk cannot start (a frame too small for the
// margins), when stopped, or when memory ran out.
template <class Engine>
int walkTiles(const uint8_t* const* frames, int count, int step, int width, int height, const Walk& w, bool reports,
              PipelineProgressCallback callback, void* user, int progressFrom, int progressTo, Engine&& engine) {
  blockIterator it;
  if (blockIterator_init(&it, w.blockW, w.blockH, w.overlapX, w.overlapY, 0, 0, width, height) == 0) return 0;
  const int tileStep = 3 * w.blockW;
  const int64_t stepSize = v5::progressStep(progressFrom, progressTo, int64_t(w.nx) * w.ny);
  int64_t progress = progressFrom;
  try {
    std::vector<std::vector<uint8_t>> tiles(static_cast<size_t>(count));
    uint8_t* pointers[kMaxFrames];
    for (int i = 0; i < count; ++i) {
      tiles[i].resize(static_cast<size_t>(tileStep) * w.blockH);
      pointers[i] = tiles[i].data();
    }
    do {
      for (int i = 0; i < count; ++i)
        (void)copyToBlock_8uAC48uC3(pointers[i], tileStep, w.blockW, w.blockH, frames[i], step, width, height, it.x,
                                    it.y);  // 1: every argument checked above
      engine(pointers, it);
      if (reports) {
        progress += stepSize;
        if (callback != nullptr && callback(user, v5::progressValue(progress)) == 0) return 0;
      }
    } while (blockIterator_next(&it));
  } catch (...) {
    return 0;
  }
  return 1;
}

}  // namespace

int denoiseAndEnhanceSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                               uint8_t* dst, int dstStep, const float noise[3], float strength, float sharpness,
                               PipelineProgressCallback callback, void* user, int progressFrom, int progressTo) {
  const int n = v5::oddCount(nFrames);
  if (n < 3 || n > kMaxFrames || noise == nullptr) return 0;
  if (!v5::framesUsable(frames, n, step, width, height, dst, dstStep, width, height)) return 0;

  const int c = n / 2, m = 4 * c + 12;
  const Walk w = walkOf(width, height, 96 - 2 * m, 96 - 2 * m, 1 + 2 * m, 1 + 2 * m, m, m);
  const DenoiseSettings s = denoiseSettings_v5(noise, strength);
  const int strengthPair[2] = {s.mode, s.mode};
  const float costSmoothing[2] = {4.5f, 4.5f};
  return walkTiles(frames, n, step, width, height, w, true, callback, user, progressFrom, progressTo,
                   [&](uint8_t* const* tiles, const blockIterator& it) {
                     // 1: the centre index and the sizes are in range.
                     (void)srFiltFrames_8uRGB(tiles, c, w.blockW, w.blockH, s.threshold, sharpness, s.originalWeight,
                                              1.0f, strengthPair, v5::kBalance, costSmoothing, 0);
                     (void)copyFromBlock_8uAC48uC3(dst, dstStep, it.x + it.overlapX, it.y + it.overlapY, it.curW,
                                                   it.curH, tiles[c], 3 * w.blockW, it.overlapX, it.overlapY);
                   });
}

int denoiseAnd2XSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height, uint8_t* dst,
                          int dstStep, const float noise[3], float strength, float sharpness,
                          PipelineProgressCallback callback, void* user, int progressFrom, int progressTo) {
  if (nFrames != kTwoXFrames || noise == nullptr || !v5::twoXAddressable(width, height)) return 0;
  if (!v5::framesUsable(frames, kTwoXFrames, step, width, height, dst, dstStep, 2 * width, 2 * height)) return 0;

  const Walk w = walkOf(width, height, 140, 76, 53, 53, 26, 26);
  const v5::TwoXEngineSettings e(denoiseSettings_v5(noise, strength));
  const float costSmoothing[4] = {4.5f, 4.5f, 4.5f, 4.5f};
  const int outStep = 6 * w.blockW;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(outStep) * 2 * w.blockH);
  } catch (...) {
    return 0;
  }
  return walkTiles(frames, kTwoXFrames, step, width, height, w, true, callback, user, progressFrom, progressTo,
                   [&](uint8_t* const* tiles, const blockIterator& it) {
                     // 1: the centre index and the sizes are in range.
                     (void)denoise2xFrames_8uRGB(tiles, kTwoXFrames / 2, w.blockW, w.blockH, out.data(),
                                                 e.thresholds, sharpness, e.estimateWeight, e.chromaWeight,
                                                 e.strengthPair, e.balance, costSmoothing, costSmoothing, 0);
                     (void)copyFromBlock_8uAC48uC3(dst, dstStep, 2 * (it.x + it.overlapX), 2 * (it.y + it.overlapY),
                                                   2 * it.curW, 2 * it.curH, out.data(), outStep, 2 * it.overlapX,
                                                   2 * it.overlapY);
                   });
}

int deinterlace5FramesSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                uint8_t* dst, int dstStep, float threshold, int fieldParity, int invert) {
  if (nFrames != kDi5Frames || !v5::framesUsable(frames, kDi5Frames, step, width, height, dst, dstStep, width, height))
    return 0;
  const Walk w = walkOf(width, height, 180, 104, 77, 153, 38, 76);
  const int second = fieldParity == 0 ? 1 : 0;
  const int first = invert == 0 ? fieldParity : second;
  const float costSmoothing[2] = {4.0f, 4.0f};
  return walkTiles(frames, kDi5Frames, step, width, height, w, false, nullptr, nullptr, 0, 0,
                   [&](uint8_t* const* tiles, const blockIterator& it) {
                     // 1: five tiles of at least two rows each.
                     (void)di5Frames_8uRGB(tiles, w.blockW, w.blockH, first, second, threshold, 0.05f, 1.0f, 2,
                                           v5::kBalance, costSmoothing, 0);
                     (void)copyFromBlock_8uAC48uC3(dst, dstStep, it.x + it.overlapX, it.y + it.overlapY, it.curW,
                                                   it.curH, tiles[kDi5Frames / 2], 3 * w.blockW, it.overlapX,
                                                   it.overlapY);
                   });
}
