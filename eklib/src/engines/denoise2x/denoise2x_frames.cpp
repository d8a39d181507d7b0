// The denoising 2x drivers of colour frames.
#include "engines/denoise2x/denoise2x_frames.h"

#include <climits>
#include <cstdint>

#include "engines/denoise2x/denoise2x_kernel.h"
#include "engines/denoise2x/motion2x_kernel.h"
#include "engines/sr2x/sr2x_frames.h"
#include "image/core/host_frame.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "image/frames/frame_conversions.h"
#include "image/frames/polyphase.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using Frame = const uint8_t*;

constexpr int kFrames = 7;
constexpr int kCentre = 3;
constexpr int kM = kSr2xMargin;

// The work set of one call: the seven frames, the colour scratch T and the
// four phases, all of one size.
struct WorkSet {
  Planar frame[kFrames];
  Planar scratch;
  Planar phase[4];

  explicit WorkSet(Size s) : scratch(s.width, s.height) {
    for (Planar& f : frame) f.allocate(s.width, s.height);
  }

  // After the frames are read (missing[i] for a frame not given): a missing
  // frame becomes the centre, and the phases start as the centre. Answers
  // whether a frame was missing.
  bool complete(const bool missing[kFrames]) {
    bool any = false;
    for (int i = 0; i < kFrames; ++i)
      if (missing[i]) {
        static_cast<void>(copyPlanar_8u(&frame[kCentre], &frame[i]));
        any = true;
      }
    for (Planar& p : phase) static_cast<void>(copyPlanar_8u(&frame[kCentre], &p));
    return any;
  }
};

// The call's balance: none temporal when a frame was missing.
struct Balance {
  float value[4];
  Balance(const float* given, bool missing) {
    for (int p = 0; p < 4; ++p) value[p] = missing ? 0.0f : given[p];
  }
};

// Everything the ARGB call reads and writes lies inside the caller's buffers.
bool argbCallUsable(const void* const* frames, const int* rowBytes, int frameW, int frameH, int x, int y, int w,
                    int h, const void* dst, int dstRowBytes, const void* const arrays[5]) {
  if (frames == nullptr || rowBytes == nullptr || dst == nullptr) return false;
  for (int i = 0; i < 5; ++i)
    if (arrays[i] == nullptr) return false;
  // A pitch of 4 frameW bytes fits an int only below 2^29 pixels, so the 2x
  // frame's sizes and the work sizes do too.
  if (frameW < 1 || frameH < 1 || frameW > (1 << 29) || frameH > (1 << 29)) return false;
  if (frames[kCentre] == nullptr) return false;
  for (int i = 0; i < kFrames; ++i)
    if (frames[i] != nullptr && !hostFrameUsable(static_cast<Frame>(frames[i]), rowBytes[i], frameW, frameH))
      return false;
  if (!hostFrameUsable(static_cast<const uint8_t*>(dst), dstRowBytes, 2 * frameW, 2 * frameH)) return false;
  return x >= 0 && y >= 0 && x < frameW && y < frameH && w >= 1 && h >= 1;
}

// Whole packed RGB frames: the frame array, the centre, a size whose 2x rows
// of 3 samples a pixel fit an int.
bool rgbFramesUsable(unsigned char* const* frames, int c, int w, int h, const unsigned char* dst) {
  if (c != kCentre || frames == nullptr || frames[kCentre] == nullptr || dst == nullptr) return false;
  return w >= 1 && h >= 1 && w <= INT_MAX / 6 && h <= INT_MAX / 2;
}

// The packed-RGB drivers: every frame converted whole, kernel(work, balance
// cleared when a frame was missing), the phases written into dst.
template <class Kernel>
int denoise2xRgb(unsigned char* const* frames, int w, int h, unsigned char* dst, int rawPlanes, Kernel kernel) {
  WorkSet work({w, h});
  bool missing[kFrames];
  for (int i = 0; i < kFrames; ++i) {
    missing[i] = frames[i] == nullptr;
    if (!missing[i]) rgbToPlanar_8u(frames[i], 3 * w, w, h, &work.frame[i], &work.scratch);
  }
  const bool anyMissing = work.complete(missing);
  // A refused kernel left the centre in every phase: written all the same.
  static_cast<void>(kernel(work, anyMissing));
  phasesToRGB_8u(&work.phase[0], &work.phase[1], &work.phase[2], &work.phase[3], dst, 6 * w, 2 * w, 2 * h,
                 rawPlanes == 0 ? 1 : 0, &work.scratch);
  return 1;
}

}  // namespace

int denoise2xFrames_8uARGB(const void* const* frames, const int* rowBytes, int frameW, int frameH, int count, int x,
                           int y, int w, int h, void* dst, int dstRowBytes, const float* phaseThreshold,
                           float prefilterStrength, const float* estimateWeight, const float* chromaWeight,
                           const int* candidateCounts, const float* temporalBalance, int rawPlanes) {
  if (count != kFrames) return 0;
  const void* const arrays[5] = {phaseThreshold, estimateWeight, chromaWeight, candidateCounts, temporalBalance};
  if (!argbCallUsable(frames, rowBytes, frameW, frameH, x, y, w, h, dst, dstRowBytes, arrays)) return 0;

  // Clipped at the right and bottom only.
  const int cw = int64_t(x) + w > frameW ? frameW - x : w;
  const int ch = int64_t(y) + h > frameH ? frameH - y : h;

  WorkSet work(sr2xWorkSize(cw, ch));
  bool missing[kFrames];
  for (int i = 0; i < kFrames; ++i) {
    const Frame f = static_cast<Frame>(frames[i]);
    missing[i] = f == nullptr ||
                 argbToPlanar_8u(f, rowBytes[i], frameW, frameH, x - kM, y - kM, &work.frame[i], &work.scratch) == 0;
  }
  if (missing[kCentre]) return 0;
  const Balance balance(temporalBalance, work.complete(missing));

  Planar* const p = work.phase;
  // A refused kernel left the centre in every phase: written all the same.
  static_cast<void>(denoise2xKernel_8u(work.frame, kCentre, p[0], p[1], p[2], p[3], phaseThreshold,
                                       prefilterStrength, estimateWeight, chromaWeight, candidateCounts,
                                       balance.value, rawPlanes));
  return phasesToARGB_8u(&p[0], &p[1], &p[2], &p[3], kM, kM, static_cast<uint8_t*>(dst), dstRowBytes, 2 * frameW,
                         2 * frameH, x, y, cw, ch, rawPlanes == 0 ? 1 : 0, &work.scratch) != 0
             ? 1
             : 0;
}

int denoise2xFrames_8uRGB(unsigned char* const* frames, int c, int w, int h, unsigned char* dst,
                          const float* phaseThreshold, float prefilterStrength, const float* estimateWeight,
                          const float* chromaWeight, const int* candidateCounts, const float* temporalBalance,
                          const float* spatialCostSmoothing, const float* temporalCostSmoothing, int rawPlanes) {
  if (!rgbFramesUsable(frames, c, w, h, dst) || phaseThreshold == nullptr || estimateWeight == nullptr ||
      chromaWeight == nullptr || candidateCounts == nullptr || temporalBalance == nullptr ||
      spatialCostSmoothing == nullptr || temporalCostSmoothing == nullptr)
    return 0;
  return denoise2xRgb(frames, w, h, dst, rawPlanes, [&](WorkSet& work, bool missing) {
    const Balance balance(temporalBalance, missing);
    Planar* const p = work.phase;
    return denoise2xKernelB_8u(work.frame, kCentre, p[0], p[1], p[2], p[3], phaseThreshold, prefilterStrength,
                               estimateWeight, chromaWeight, candidateCounts, balance.value, spatialCostSmoothing,
                               temporalCostSmoothing, rawPlanes);
  });
}

int denoise2xFramesM_8uRGB(unsigned char* const* frames, int c, int w, int h, unsigned char* dst,
                           const float* phaseThreshold, const float* estimateWeight, int candidateCount,
                           int rawPlanes) {
  if (!rgbFramesUsable(frames, c, w, h, dst) || phaseThreshold == nullptr || estimateWeight == nullptr) return 0;
  return denoise2xRgb(frames, w, h, dst, rawPlanes, [&](WorkSet& work, bool) {
    Planar* const p = work.phase;
    return motion2xKernel_8uP3(work.frame, kCentre, p[0], p[1], p[2], p[3], phaseThreshold, estimateWeight,
                               candidateCount, rawPlanes);
  });
}
