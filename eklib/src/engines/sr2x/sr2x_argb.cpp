// The 2x driver for 8-bit ARGB frames.
#include "engines/sr2x/sr2x_argb.h"

#include <atomic>
#include <cstdint>

#include "engines/sr2x/sr2x_frames.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "image/edge/enh_edge.h"
#include "image/frames/frame_conversions.h"
#include "image/core/host_frame.h"
#include "image/core/parallel.h"
#include "image/core/image_ops.h"
#include "image/frames/polyphase.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

constexpr int kFrames = 7;
constexpr int kCentre = 3;
constexpr int kM = kSr2xMargin;

using Frame = const uint8_t*;

// Everything the call reads and writes lies inside the caller's buffers.
[[nodiscard]] bool callUsable(const void* const* frames, const int* rowBytes, int width, int height, int x, int y,
                              int tileW, int tileH, const void* dst, int dstRowBytes, const float* phaseThreshold,
                              const float* estimateWeight, const int* candidateCounts, const float* temporalBalance) {
  if (frames == nullptr || rowBytes == nullptr || dst == nullptr || phaseThreshold == nullptr ||
      estimateWeight == nullptr || candidateCounts == nullptr || temporalBalance == nullptr)
    return false;
  // A pitch of 4 width bytes fits an int only below 2^29 pixels, so the 2x
  // frame's sizes do too.
  if (width < 1 || height < 1 || width > (1 << 29) || height > (1 << 29)) return false;
  if (frames[kCentre] == nullptr) return false;
  for (int i = 0; i < kFrames; ++i)
    if (frames[i] != nullptr && !hostFrameUsable(static_cast<Frame>(frames[i]), rowBytes[i], width, height))
      return false;
  if (!hostFrameUsable(static_cast<const uint8_t*>(dst), dstRowBytes, 2 * width, 2 * height)) return false;
  return x >= 0 && y >= 0 && x < width && y < height && tileW >= 1 && tileH >= 1;
}

// The kernel's prefilter strength: half the excess of sharpness over 1, from
// just above 1.0001 on (single precision).
float kernelStrength(float sharpness) { return sharpness > 1.0001f ? 1.0f + (sharpness - 1.0f) * 0.5f : sharpness; }

// The 2x luma of the whole work area sharpened edge-adaptively (offset s,
// gain 3 s), split back into the phases.
void sharpenPhases(Image<uint8_t> phase[4], float s) {
  Image<uint8_t> merged(2 * phase[0].width, 2 * phase[0].height);
  // The merged image is exactly twice the phases' size, as both want.
  assuredDone(mergePhases_8u(&phase[0], &phase[1], &phase[2], &phase[3], &merged));
  sharpenEnlargedLuma(merged, s);
  assuredDone(splitPhases_8u(&merged, &phase[0], &phase[1], &phase[2], &phase[3]));
}

// Sample (x, y) of plane k.
const uint8_t* planeAt(const PlanarImage<uint8_t>& p, int k, int x, int y) {
  return p.plane(k) + int64_t(y) * p.step + x;
}

// The four output phases of the tile (w x h from (kM, kM) of the work
// images): luma from the phase images; chroma of (0,0) from the centre, of
// (1,0) and (0,1) the mean with the right and the lower neighbour, of (1,1)
// the mean of those two.
void assemblePhases(const Image<uint8_t> phase[4], const PlanarImage<uint8_t>& centre, int w, int h,
                    PlanarImage<uint8_t> out[4]) {
  const vpp::Roi roi{w, h};
  for (int p = 0; p < 4; ++p) {
    out[p].allocate(w, h);
    vpp::copy<uint8_t, 1>(phase[p].rowPtr(kM) + kM, phase[p].step, out[p].p0, out[p].step, roi);
  }
  for (int k = 1; k <= 2; ++k) {
    const uint8_t* c = planeAt(centre, k, kM, kM);
    vpp::copy<uint8_t, 1>(c, centre.step, out[0].plane(k), out[0].step, roi);
    vpp::add<uint8_t>(c, centre.step, planeAt(centre, k, kM + 1, kM), centre.step, out[1].plane(k), out[1].step, roi,
                      1);
    vpp::add<uint8_t>(c, centre.step, planeAt(centre, k, kM, kM + 1), centre.step, out[2].plane(k), out[2].step, roi,
                      1);
    vpp::add<uint8_t>(out[1].plane(k), out[1].step, out[2].plane(k), out[2].step, out[3].plane(k), out[3].step, roi, 1);
  }
}

// One clipped tile (cw x ch at (x, y)) of a checked call, with the call's
// balance (already cleared when a neighbour is missing). Answers 0 when the
// writer refused the destination.
struct Call {
  const void* const* frames;
  const int* rowBytes;
  int width, height;
  void* dst;
  int dstRowBytes;
  const float* phaseThreshold;
  float sharpness;
  const float* estimateWeight;
  const int* candidateCounts;
  int rawPlanes;
};

[[nodiscard]] int enlargeTile(const Call& call, int x, int y, int cw, int ch, const float balance[4]) {
  const Size ws = sr2xWorkSize(cw, ch);
  const int wx = x - kM, wy = y - kM;
  const int width = call.width, height = call.height;

  // The centre's colour (the reader keeps the frame's last row).
  PlanarImage<uint8_t> centre(ws.width, ws.height), scratch(ws.width, ws.height);
  if (argbToPlanar_8u(static_cast<Frame>(call.frames[kCentre]), call.rowBytes[kCentre], width, height, wx, wy,
                      &centre, &scratch) == 0)
    return 0;

  // The luma of every frame. A missing neighbour leaves the tile to the
  // centre alone; its work image takes the centre's luma, so the kernel
  // (which still prefilters it) sees nothing undefined.
  Image<uint8_t> luma[kFrames];
  bool missing[kFrames] = {};
  for (int i = 0; i < kFrames; ++i) {
    luma[i].allocate(ws.width, ws.height);
    const Frame f = static_cast<Frame>(call.frames[i]);
    missing[i] = f == nullptr || !readWindowKeepingLastRow(height, wx, wy, luma[i], [&](int rx, int ry, Image<uint8_t>& img) {
      return argbToLumaTile_8u(f, call.rowBytes[i], width, height, rx, ry, &img) != 0;
    });
  }
  if (missing[kCentre]) return 0;
  float tileBalance[4] = {balance[0], balance[1], balance[2], balance[3]};
  for (int i = 0; i < kFrames; ++i)
    if (missing[i]) {
      assuredOk(copyImage(&luma[kCentre], &luma[i]));  // the centre was read
      for (float& b : tileBalance) b = 0.0f;
    }

  Image<uint8_t> phase[4];
  for (Image<uint8_t>& p : phase) {
    p.allocate(ws.width, ws.height);
    assuredOk(setImage<uint8_t>(0, &p));
  }
  const float s = kernelStrength(call.sharpness);
  // A kernel that refuses its arguments hands back the centre in every
  // phase, which the tile then writes as it is.
  sameEitherWay(sr2xKernel(luma, kCentre, phase[0], phase[1], phase[2], phase[3],
                           Sr2xParams::from(call.phaseThreshold, s, call.estimateWeight, call.candidateCounts,
                                            tileBalance, call.rawPlanes)));
  if (sharpens(s)) sharpenPhases(phase, s);

  PlanarImage<uint8_t> out[4];
  assemblePhases(phase, centre, cw, ch, out);
  // The writer refuses a frame it cannot address (a pitch of 2^30 bytes or
  // more); the tile then wrote nothing and says so.
  return phasesToARGB_8u(&out[0], &out[1], &out[2], &out[3], 0, 0, static_cast<uint8_t*>(call.dst),
                         call.dstRowBytes, 2 * width, 2 * height, x, y, cw, ch, call.rawPlanes == 0 ? 1 : 0,
                         &scratch);
}

// A tile larger than this on either side is cut into sub-tiles of about this
// size that run on the parallel loop, so that one call on a whole frame uses
// every core. The cut depends on the tile alone, never on the thread count:
// 1 and N threads give the same bytes.
constexpr int kSubTile = 192;

}  // namespace

int sr2xNFrames_8u(const void* const* frames, const int* rowBytes, int width, int height, int frameCount, int x, int y,
                   int tileW, int tileH, void* dst, int dstRowBytes, const float* phaseThreshold, float sharpness,
                   const float* estimateWeight, const int* candidateCounts, float* temporalBalance, int rawPlanes) {
  if (frameCount != kFrames) return 0;
  if (!callUsable(frames, rowBytes, width, height, x, y, tileW, tileH, dst, dstRowBytes, phaseThreshold, estimateWeight,
                  candidateCounts, temporalBalance))
    return 0;

  // Clipped at the right and bottom only.
  const int cw = int64_t(x) + tileW > width ? width - x : tileW;
  const int ch = int64_t(y) + tileH > height ? height - y : tileH;

  bool anyMissing = false;
  for (int i = 0; i < kFrames; ++i) anyMissing = anyMissing || frames[i] == nullptr;
  float balance[4];
  for (int p = 0; p < 4; ++p) balance[p] = anyMissing ? 0.0f : temporalBalance[p];

  const Call call{frames, rowBytes, width, height, dst, dstRowBytes, phaseThreshold, sharpness, estimateWeight,
                  candidateCounts, rawPlanes};
  const int cols = (cw + kSubTile - 1) / kSubTile, rows = (ch + kSubTile - 1) / kSubTile;
  std::atomic<bool> refused{false};
  parallelFor(cols * rows, [&](int k) {
    const int i = k % cols, j = k / cols;
    const int x0 = int(int64_t(cw) * i / cols), x1 = int(int64_t(cw) * (i + 1) / cols);
    const int y0 = int(int64_t(ch) * j / rows), y1 = int(int64_t(ch) * (j + 1) / rows);
    if (enlargeTile(call, x + x0, y + y0, x1 - x0, y1 - y0, balance) == 0) refused = true;
  });
  if (refused) return 0;
  if (anyMissing)
    for (int p = 0; p < 4; ++p) temporalBalance[p] = 0.0f;
  return 1;
}
