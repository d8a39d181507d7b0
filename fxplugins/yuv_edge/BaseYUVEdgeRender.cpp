#include "BaseYUVEdgeRender.h"

namespace {

using ColourFn = int (*)(int mode, void* data, int rowBytes, int width, int height);
using YccEdgeFn = int (*)(int is16, void* data, int rowBytes, int width, int height, double sharp, double details,
                          double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                          int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                          int lastFlag);

}  // namespace

YUVEdgeSettings yuvEdgeSettings(float radius, float crispness, float sharpness, float details, float prefilter,
                                float bleedRadius, float bleedThreshold) {
  YUVEdgeSettings s{};
  s.sharp = 1.0f + (sharpness - 1.0f) / radius;
  s.details = (10.001f - details) * 0.01f / radius;
  s.radius = radius;
  s.crisp = crispness / radius;
  s.prefilter = prefilter;
  s.bleedRadius = bleedRadius;
  s.bleedThreshold = bleedThreshold * 0.0256f / bleedRadius;
  return s;
}

bool BaseYUVEdgeRender::render() {
  if (!conditionsValid()) return false;
  const int mode = isDeep() ? 1 : 0;
  const auto toYcc = reinterpret_cast<ColourFn>(getDLLFunctionPtr("ekARGB2AYCbCr"));
  if (toYcc == nullptr) return false;
  const auto toRgb = reinterpret_cast<ColourFn>(getDLLFunctionPtr("ekAYCbCr2ARGB"));
  if (toRgb == nullptr) return false;
  const auto edge = reinterpret_cast<YccEdgeFn>(getDLLFunctionPtr("ekAYCbCrEdge"));
  if (edge == nullptr) return false;

  const int preview = getIntValue(kYUVEdgePreviewMode);
  const int shiftX = getIntValue(kYUVEdgeShiftX);
  const int shiftY = getIntValue(kYUVEdgeShiftY);
  const YUVEdgeSettings s = yuvEdgeSettings(
      getFloatValue(kYUVEdgeYRadius), getFloatValue(kYUVEdgeCrispness), getFloatValue(kYUVEdgeSharpness),
      getFloatValue(kYUVEdgeDetails), getFloatValue(kYUVEdgePrefilterRadius), getFloatValue(kYUVEdgeBleedRadius),
      getFloatValue(kYUVEdgeBleedThreshold));

  unsigned char* data = getOutputImagePtr();
  if (data == nullptr) return false;
  const int rowBytes = getOutputRowBytes(), width = getOutputImageWidth(), height = getOutputImageHeight();
  static_cast<void>(toYcc(mode, data, rowBytes, width, height));
  if (progress(2, 10)) return false;
  if (preview == kYUVEdgeOriginalYC) return true;
  static_cast<void>(edge(mode, data, rowBytes, width, height, s.sharp, s.details, s.radius, s.radius, s.crisp,
                         s.prefilter, s.prefilter, shiftX, shiftY, s.bleedRadius, s.bleedRadius, s.bleedThreshold,
                         1));
  if (progress(8, 10)) return false;
  if (preview == kYUVEdgeProcessedYC) return true;
  static_cast<void>(toRgb(mode, data, rowBytes, width, height));
  return true;
}
