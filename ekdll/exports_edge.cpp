// The edge-sharpening exports: frames sharpened in place.
#include "export.h"
#include "image/edge/edge_front_ends.h"

// Forwards every argument unchanged to enhanceEdges_AYCbCr; the prefilter, shift and bleed
// settings get no range check in this export, so they reach that function as the caller gave them.
VP_EXPORT int ekAYCbCrEdge(int is16, void* data, int rowBytes, int width, int height, double sharp, double details,
                           double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                           int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                           int lastFlag) {
  return guardExport(0, [&] {
    return enhanceEdges_AYCbCr(is16, data, rowBytes, width, height, sharp, details, radiusX, radiusY, crisp,
                               prefilterX, prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold,
                               lastFlag);
  });
}

// The single-channel form takes only the sharpening values of the AYCbCr call (no prefilter, shift
// or bleed) and adds pixelStride, which goes to enhanceEdges_C1 beside rowBytes.
VP_EXPORT int ekEdgeC1(int is16, void* channel, int pixelStride, int rowBytes, int width, int height, double sharp,
                       double details, double radiusX, double radiusY, double crisp) {
  return guardExport(0, [&] {
    return enhanceEdges_C1(is16, channel, pixelStride, rowBytes, width, height, sharp, details, radiusX, radiusY,
                           crisp);
  });
}
