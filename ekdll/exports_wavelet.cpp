// The wavelet exports: one ARGB tile through the joint directional denoiser
// into an output frame, and one packed RGB tile sharpened in place.
#include "export.h"
#include "filters/wavelet/wldn4scale_argb.h"
#include "filters/wavelet/wldn_rgb.h"
#include "image/debug/trace.h"

// Forwards every argument unchanged to wldn4scale_ARGBJointly; the lengths of thr, gain and gHi
// are left to that function, and this export writes no trace.
VP_EXPORT int mrwldn4scale_ARGBJointly(int depth, void* src, int srcRowBytes, int frameW, int frameH, int x, int y,
                                       int tileW, int tileH, void* dst, int dstRowBytes, float* thr, float* gain,
                                       float* gHi, float gLo, int K, int L) {
  return guardExport(0, [&] {
    return wldn4scale_ARGBJointly(depth, src, srcRowBytes, frameW, frameH, x, y, tileW, tileH, dst, dstRowBytes, thr,
                                  gain, gHi, gLo, K, L);
  });
}

// Passes everything unchanged to wldnRGB_1s, then traces the call with its result; the three float
// arrays are read only by the trace shown here and by that function.
VP_EXPORT int mrwldnRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiWidth,
                           int roiHeight, int medianMode, float* yRadius, float yThreshold, float ySharpness,
                           float lineAccent, float yFloor, int orientations, int ycMode, float* cRadius,
                           float cSharpness, float cThreshold, float cFloor, float chromaGain, float edgeGain,
                           int interlaced, int directional, float* bandWeights) {
  // The result is kept so that the trace line can record it and the export can return it
  // unchanged.
  const int rc = guardExport(0, [&] {
    return wldnRGB_1s(is16, tile, width, height, roiX, roiY, roiWidth, roiHeight, medianMode, yRadius, yThreshold,
                      ySharpness, lineAccent, yFloor, orientations, ycMode, cRadius, cSharpness, cThreshold, cFloor,
                      chromaGain, edgeGain, interlaced, directional, bandWeights);
  });
  // A NULL array prints as zeros rather than being read.
  const auto at = [](const float* p, int i) { return p != nullptr ? static_cast<double>(p[i]) : 0.0; };
  // Reads entries 0 and 1 of yRadius and cRadius and entries 0 to 7 of bandWeights when those
  // pointers are non-null; each float is widened to double to match its %f.
  static_cast<void>(traceFmt(
      "F: mrwldnRGB_1s",
      "%d %lx %d %d %d %d %d %d  %d %f %f %f %f %f %f  %d %d  %f %f %f %f %f %f %f  %d %d  %f %f %f %f %f %f %f %f  rc=%d",
      is16, traceAddress(tile), width, height, roiX, roiY, roiWidth, roiHeight, medianMode, at(yRadius, 0),
      at(yRadius, 1), static_cast<double>(yThreshold), static_cast<double>(ySharpness),
      static_cast<double>(lineAccent), static_cast<double>(yFloor), orientations, ycMode, at(cRadius, 0),
      at(cRadius, 1), static_cast<double>(cSharpness), static_cast<double>(cThreshold), static_cast<double>(cFloor),
      static_cast<double>(chromaGain), static_cast<double>(edgeGain), interlaced, directional, at(bandWeights, 0),
      at(bandWeights, 1), at(bandWeights, 2), at(bandWeights, 3), at(bandWeights, 4), at(bandWeights, 5),
      at(bandWeights, 6), at(bandWeights, 7), rc));
  // The trace does not change the result: rc is exactly what guardExport answered.
  return rc;
}
