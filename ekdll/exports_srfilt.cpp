// The same-size N-frame filter export: one tile of the middle of 3 to 9 ARGB
// frames filtered into the colour samples of an ARGB frame.
#include "engines/srfilt/srfilt_argb.h"
#include "export.h"

VP_EXPORT int kxSRFilt_NFrames_YC(int mode, void** frames, int* rowBytes, int width, int height, int frameCount, int x,
                                  int y, int tileWidth, int tileHeight, void* dst, int dstRowBytes, float threshold,
                                  float sharpness, float pixelWeight, float chromaWeight, int* strength, float balance,
                                  int lastFlag) {
  return guardExport(0, [&] {
    return srFilt_NFrames_YC(mode, frames, rowBytes, width, height, frameCount, x, y, tileWidth, tileHeight, dst,
                             dstRowBytes, threshold, sharpness, pixelWeight, chromaWeight, strength, balance, lastFlag);
  });
}
