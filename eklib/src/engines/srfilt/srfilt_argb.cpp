// The same-size N-frame filter for 8-bit ARGB frames.
#include "engines/srfilt/srfilt_argb.h"

#include <cstdint>

#include "engines/srfilt/srfilt_kernel.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "image/frames/frame_conversions.h"

namespace {

using Frame = const uint8_t*;

constexpr int kMaxFrames = 9;
constexpr int kShiftRange[2] = {4, 4};

[[nodiscard]] bool frameCountAccepted(int n) { return n == 3 || n == 5 || n == 7 || n == 9; }

// Everything the call reads and writes lies inside the caller's buffers.
[[nodiscard]] bool callUsable(const void* const* frames, const int* rowBytes, int width, int height, int frameCount,
                              int x, int y, int tileW, int tileH, const void* dst, int dstRowBytes,
                              const int* candidateCounts) {
  if (frames == nullptr || rowBytes == nullptr || dst == nullptr || candidateCounts == nullptr) return false;
  // Work sizes (a tile plus two margins) stay far inside an int.
  if (width < 1 || height < 1 || width > (1 << 29) || height > (1 << 29)) return false;
  if (frames[frameCount / 2] == nullptr) return false;
  for (int i = 0; i < frameCount; ++i)
    if (frames[i] != nullptr && !hostFrameUsable(static_cast<Frame>(frames[i]), rowBytes[i], width, height))
      return false;
  if (!hostFrameUsable(static_cast<const uint8_t*>(dst), dstRowBytes, width, height)) return false;
  return x >= 0 && y >= 0 && x < width && y < height && tileW >= 1 && tileH >= 1;
}

}  // namespace

int srFilt_NFrames_YC(int is16, const void* const* frames, const int* rowBytes, int width, int height, int frameCount,
                      int x, int y, int tileW, int tileH, void* dst, int dstRowBytes, float threshold, float sharpness,
                      float estimateWeight, float chromaWeight, const int* candidateCounts, float balance,
                      int rawPlanes) {
  if (!frameCountAccepted(frameCount)) return 0;
  if (is16 == 1 || is16 == 2) return 1;
  if (is16 != 0) return 0;
  if (!callUsable(frames, rowBytes, width, height, frameCount, x, y, tileW, tileH, dst, dstRowBytes, candidateCounts))
    return 0;

  // Clipped at the right and bottom only.
  const int c = frameCount / 2;
  const int m = srFiltMargin(c);
  const int cw = int64_t(x) + tileW > width ? width - x : tileW;
  const int ch = int64_t(y) + tileH > height ? height - y : tileH;
  const int W = cw + 2 * m, H = ch + 2 * m;

  PlanarImage<uint8_t> scratch(W, H);
  PlanarImage<uint8_t> work[kMaxFrames];
  for (int i = 0; i < frameCount; ++i) {
    work[i].allocate(W, H);
    if (frames[i] != nullptr && argbToPlanar_8u(static_cast<Frame>(frames[i]), rowBytes[i], width, height, x - m, y - m,
                                                &work[i], &scratch) == 0)
      return 0;
  }
  // A missing neighbour: its work image is the centre's, and the tile is
  // filtered from the centre alone.
  for (int i = 0; i < frameCount; ++i)
    if (frames[i] == nullptr) {
      assuredOk(copyPlanar_8u(&work[c], &work[i]));  // the centre was read
      balance = 0.0f;
    }

  PlanarImage<uint8_t> out(W, H);
  // A kernel that refuses its arguments hands back the centre, which the
  // tile then writes as it is.
  sameEitherWay(srFiltKernel_8u(work, c, out, threshold, sharpness, estimateWeight, chromaWeight, candidateCounts,
                                balance, kShiftRange, rawPlanes));
  // The writer refuses a frame it cannot address; the tile then says so.
  return planarToARGB_8u(&out, m, m, static_cast<uint8_t*>(dst), dstRowBytes, width, height, x, y, cw, ch,
                         rawPlanes == 0 ? 1 : 0, &scratch) != 0
             ? 1
             : 0;
}
