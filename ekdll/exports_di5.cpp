// The deinterlace export: one rectangle of the middle of five interlaced ARGB
// frames deinterlaced into the colour bytes of an ARGB frame.
//
// The checks come first, in this order, each with its own code; the
// destination is untouched when one fails. Beyond the interface's own ranges
// they refuse what would read or write outside the caller's buffers (code
// -2 for the frames and their pitches, -4 for a negative origin, -7 for the
// destination's pitch), and a NaN setting fails its range check.
#include <cstdint>

#include "engines/di5/di5_argb.h"
#include "export.h"

namespace {

constexpr int kFrames = 5;

[[nodiscard]] int checkArguments(void* const* frames, const int* rowBytes, int width, int height, int frameCount, int x,
                                 int y, int roiWidth, int roiHeight, const void* dst, int dstRowBytes, float threshold,
                                 float fusion, int motionCandidates, float balance) {
  const int64_t rowLength = 4 * static_cast<int64_t>(width);
  if (frameCount != kFrames) return -1;
  if (frames == nullptr || rowBytes == nullptr) return -2;
  for (int k = 0; k < kFrames; ++k)
    if (frames[k] == nullptr || rowBytes[k] < rowLength) return -2;
  if (width < 16 || height < 16) return -3;
  if (x < 0 || y < 0 || x > width || y > height) return -4;
  if (roiWidth < 8 || roiHeight < 8) return -5;
  if (roiWidth > 256 || roiHeight > 256) return -6;
  if (dst == nullptr || dstRowBytes < rowLength) return -7;
  // Written so that NaN fails every range.
  if (!(threshold >= 1.0f && threshold <= 50.0f)) return -8;
  if (!(static_cast<double>(fusion) >= 0.01 && fusion <= 1.0f)) return -9;
  if (motionCandidates <= 0 || motionCandidates > 4) return -10;
  if (!(balance >= 0.0f && balance <= 1.0f)) return -11;
  return 0;
}

}  // namespace

VP_EXPORT int kxDIF5_8uARGB_Y(void** frames, int* rowBytes, int width, int height, int frameCount, int x, int y,
                              int roiWidth, int roiHeight, void* dst, int dstRowBytes, int parity, int fieldOrder,
                              float threshold, float fusion, int motionCandidates, float balance, int flag) {
  return guardExport(0, [&] {
    const int refused = checkArguments(frames, rowBytes, width, height, frameCount, x, y, roiWidth, roiHeight, dst,
                                       dstRowBytes, threshold, fusion, motionCandidates, balance);
    if (refused != 0) return refused;
    return di5Frames_8uARGB_Y(frames, rowBytes, kFrames, dst, dstRowBytes, width, height, x, y, roiWidth, roiHeight,
                              parity, fieldOrder, threshold, fusion, motionCandidates, balance, flag);
  });
}
