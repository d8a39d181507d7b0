// The wavelet denoising export: one ARGB tile through the joint directional
// denoiser into an output frame.
#include "export.h"
#include "filters/wavelet/wldn4scale_argb.h"

VP_EXPORT int mrwldn4scale_ARGBJointly(int depth, void* src, int srcRowBytes, int frameW, int frameH, int x, int y,
                                       int tileW, int tileH, void* dst, int dstRowBytes, float* thr, float* gain,
                                       float* gHi, float gLo, int K, int L) {
  return guardExport(0, [&] {
    return wldn4scale_ARGBJointly(depth, src, srcRowBytes, frameW, frameH, x, y, tileW, tileH, dst, dstRowBytes, thr,
                                  gain, gHi, gLo, K, L);
  });
}
