// The 2x super-resolution export: one tile of the middle of seven ARGB frames
// enlarged into an ARGB frame of twice the size.
#include "engines/sr2x/sr2x_argb.h"
#include "export.h"

VP_EXPORT int kxSR2X_NFrames_8uRGB_Y(const void* const* frames, const int* rowBytes, int width, int height,
                                     int frameCount, int x, int y, int tileWidth, int tileHeight, void* dst,
                                     int dstRowBytes, const float* phaseThreshold, float sharpness,
                                     const float* estimateWeight, const int* candidateCounts, float* temporalBalance,
                                     int rawPlanes) {
  return guardExport(0, [&] {
    return sr2xNFrames_8u(frames, rowBytes, width, height, frameCount, x, y, tileWidth, tileHeight, dst, dstRowBytes,
                          phaseThreshold, sharpness, estimateWeight, candidateCounts, temporalBalance, rawPlanes);
  });
}
