// The v5 enhancement pipelines: argument checks, the progress plan, the
// choice between the same-size and the 2x path, and the chain of stages.
#include "filters/v5/srdizoom.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "vpp/core.h"
#include "vpp/noise.h"

namespace {

constexpr int kFrameCount = 8;
constexpr int kDenoiseFrames = 7;
constexpr int kMinSide = 4;
constexpr double kDetectThreshold = double(0.015f);
constexpr float kInitialNoise = 3.0f;
constexpr float kTwoXFrom = 1.25f;  // a scale from here on takes the 2x path
constexpr float kSameSizeSharpness = 1.1f, kTwoXSharpness = 1.2f;
constexpr int kMaxGrain = 25;
constexpr uint32_t kGrainSeed = 1234;
constexpr uint8_t kOpaque = 255;

struct Arguments {
  uint8_t* const* frames;
  int frameCount, rowBytes, width, height;
  uint8_t* dst;
  int dstRowBytes, dstWidth, dstHeight;
  int cropTop, cropBottom, cropLeft, cropRight;
  float strength, sharpness, lumaLevels, chromaLevels;
  int fieldMode, grain;
  PipelineProgressCallback progress;
  void* user;
};

// The first failing check, or 0. Everything is compared in 64 bits, so
// that large crops cannot wrap past the size check.
int argumentCode(const Arguments& a, bool checkFieldMode) {
  if (a.frameCount != kFrameCount) return -1;
  if (a.frames == nullptr) return -2;
  for (int i = 0; i < kFrameCount; ++i)
    if (a.frames[i] == nullptr) return -2;
  if (a.width < kMinSide || a.height < kMinSide) return -3;
  if (int64_t(a.rowBytes) < 4 * int64_t(a.width)) return -4;
  if (a.dst == nullptr) return -5;
  if (a.dstWidth < kMinSide || a.dstHeight < kMinSide) return -6;
  if (int64_t(a.dstRowBytes) < 4 * int64_t(a.dstWidth)) return -7;
  if (a.cropTop < 0 || a.cropBottom < 0 || a.cropLeft < 0 || a.cropRight < 0 ||
      int64_t(a.width) < int64_t(a.cropLeft) + a.cropRight + kMinSide ||
      int64_t(a.height) < int64_t(a.cropTop) + a.cropBottom + kMinSide)
    return -8;
  if (checkFieldMode && (a.fieldMode < 0 || a.fieldMode > 3)) return -9;
  return 0;
}

// The working image: colour 0 and the fourth byte opaque, so that whatever
// the denoising stage leaves (the fourth bytes, a refused tile) is defined.
struct Working {
  std::unique_ptr<uint8_t[]> px;
  int width = 0, height = 0, step = 0;
  bool allocate(int w, int h) {
    if (int64_t(w) * 4 > std::numeric_limits<int>::max()) return false;
    width = w;
    height = h;
    step = 4 * w;
    const size_t bytes = size_t(step) * size_t(h);
    px.reset(new (std::nothrow) uint8_t[bytes]);
    if (!px) return false;
    for (size_t i = 0; i < bytes; i += 4) {
      px[i] = px[i + 1] = px[i + 2] = 0;
      px[i + 3] = kOpaque;
    }
    return true;
  }
};

// The chain of stages; true when it ran to the end, false when the callback
// stopped it or a stage failed.
bool runPipeline(Arguments a) {
  auto report = [&](int permille) { return a.progress == nullptr || a.progress(a.user, permille) != 0; };
  const uint8_t* const* frames = a.frames;

  if (a.fieldMode == 0) {
    a.fieldMode = detectFieldMode_v5(frames, kFrameCount, a.rowBytes, a.width, a.height, kDetectThreshold);
    if (!report(20)) return false;
  }

  // A measurement that cannot run leaves the starting levels.
  float noise[3] = {kInitialNoise, kInitialNoise, kInitialNoise};
  (void)noiseStats_v5(frames, kFrameCount, a.rowBytes, a.width, a.height, noise);
  if (!report(50)) return false;

  int start = 50;
  if (a.fieldMode != 1) {
    // A stop inside answers 1: the denoising stage's first report meets the
    // callback again.
    if (DeinterlaceFrames(a.frames, kFrameCount, a.rowBytes, a.width, a.height, noise, a.fieldMode, a.progress,
                          a.user, 50, 500) < 0)
      return false;
    start = 500;
  }

  const float scaleX = float(a.dstWidth) / float(a.width - a.cropLeft - a.cropRight);
  const float scaleY = float(a.dstHeight) / float(a.height - a.cropTop - a.cropBottom);
  Working work;
  if (scaleX < kTwoXFrom && scaleY < kTwoXFrom) {
    if (!work.allocate(a.width, a.height)) return false;
    if (denoiseAndEnhance_v5(frames, kDenoiseFrames, a.rowBytes, a.width, a.height, work.px.get(), work.step, noise,
                             a.strength, kSameSizeSharpness, a.progress, a.user, start, 900) == 0)
      return false;
  } else {
    if (!work.allocate(2 * a.width, 2 * a.height)) return false;
    if (denoiseAnd2X_v5(frames, kDenoiseFrames, a.rowBytes, a.width, a.height, work.px.get(), work.step, noise,
                        a.strength, kTwoXSharpness, a.progress, a.user, start, 900) == 0)
      return false;
    a.cropTop *= 2;
    a.cropBottom *= 2;
    a.cropLeft *= 2;
    a.cropRight *= 2;
  }
  if (!report(905)) return false;

  // The checks leave a crop that fits the working image: the resize runs.
  if (resizeToOutput(work.px.get(), work.step, work.width, work.height, a.cropTop, a.cropBottom, a.cropLeft,
                     a.cropRight, a.dst, a.dstRowBytes, a.dstWidth, a.dstHeight) == 0)
    return false;
  work.px.reset();
  if (!report(950)) return false;

  // Values out of the sharpener's range leave the output as it is.
  (void)sharpenOutput_v5(a.dst, a.dstRowBytes, a.dstWidth, a.dstHeight, a.sharpness, scaleX, scaleY, a.lumaLevels,
                         a.chromaLevels);
  const int grain = std::min(a.grain, kMaxGrain);
  if (grain > 0 && vpp::addNoiseGauss_8u_AC4(a.dst, a.dstRowBytes, {a.dstWidth, a.dstHeight}, double(grain),
                                             kGrainSeed) != vpp::kOk)
    return false;
  return report(1000);
}

bool runCaught(const Arguments& a) {
  try {
    return runPipeline(a);
  } catch (...) {
    return false;
  }
}

}  // namespace

int srPipeline_v5(uint8_t* const* frames, int frameCount, int rowBytes, int width, int height, uint8_t* dst,
                  int dstRowBytes, int dstWidth, int dstHeight, int cropTop, int cropBottom, int cropLeft,
                  int cropRight, float strength, float sharpness, float lumaLevels, float chromaLevels, int fieldMode,
                  int grain, PipelineProgressCallback progress, void* user) {
  const Arguments a{frames,   frameCount, rowBytes, width,     height,     dst,          dstRowBytes,
                    dstWidth, dstHeight,  cropTop,  cropBottom, cropLeft,  cropRight,    strength,
                    sharpness, lumaLevels, chromaLevels, fieldMode, grain, progress, user};
  if (const int code = argumentCode(a, true); code != 0) return code;
  return runCaught(a) ? 1 : 2;
}

int srPipelineBasic_v5(uint8_t* const* frames, int frameCount, int rowBytes, int width, int height, uint8_t* dst,
                       int dstRowBytes, int dstWidth, int dstHeight, int cropTop, int cropBottom, int cropLeft,
                       int cropRight, float strength, float sharpness, float lumaLevels, float chromaLevels,
                       int fieldMode, PipelineProgressCallback progress, void* user) {
  const Arguments a{frames,   frameCount, rowBytes, width,     height,     dst,          dstRowBytes,
                    dstWidth, dstHeight,  cropTop,  cropBottom, cropLeft,  cropRight,    strength,
                    sharpness, lumaLevels, chromaLevels, fieldMode, 0, progress, user};
  if (argumentCode(a, false) != 0) return 0;
  return runCaught(a) ? 1 : 0;
}
