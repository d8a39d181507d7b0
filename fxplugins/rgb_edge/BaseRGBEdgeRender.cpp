#include "BaseRGBEdgeRender.h"

#include <cstddef>

namespace {

using EdgeC1Fn = int (*)(int is16, void* channel, int pixelStride, int rowBytes, int width, int height, double sharp,
                         double details, double radiusX, double radiusY, double crisp);

}  // namespace

RGBEdgeSettings rgbEdgeSettings(float radius, float crispness, float sharpness, float details, float greenCrisp,
                                float greenSharp, float blueCrisp, float blueSharp) {
  const float h = 1.0f / radius;
  const float crisp = static_cast<float>(static_cast<double>(h) * crispness);
  const float sharp = (sharpness - 1.0f) * h + 1.0f;
  RGBEdgeSettings s{};
  s.radius = radius;
  // 655460, not 655360: at Details 10 a small positive value remains.
  s.details = (655460.0f - 65536.0f * details) * (0.01f * h) / 65536.0f;
  s.channels[0] = {crisp, sharp};
  s.channels[1] = {crisp * greenCrisp, sharp * greenSharp};
  s.channels[2] = {crisp * blueCrisp, sharp * blueSharp};
  return s;
}

bool BaseRGBEdgeRender::render() {
  if (!conditionsValid()) return false;
  const bool is16 = isDeep();
  const auto ekEdgeC1 = reinterpret_cast<EdgeC1Fn>(getDLLFunctionPtr("ekEdgeC1"));
  if (ekEdgeC1 == nullptr) {
    setErrorMessage("Could not load function 'ekEdgeC1'");
    return false;
  }
  const int width = getInputImageWidth();
  const int height = getInputImageHeight();
  const float crispness = getFloatValue(kRGBEdgeCrispness);
  const float sharpness = getFloatValue(kRGBEdgeSharpness);
  const float radius = getFloatValue(kRGBEdgeRadius);
  const float details = getFloatValue(kRGBEdgeDetails);
  if (crispness == 0.0f) return true;
  const RGBEdgeSettings s = rgbEdgeSettings(radius, crispness, sharpness, details,
                                            getFloatValue(kRGBEdgeGreenCrispAdj), getFloatValue(kRGBEdgeGreenSharpAdj),
                                            getFloatValue(kRGBEdgeBlueCrispAdj), getFloatValue(kRGBEdgeBlueSharpAdj));
  if (progress(0, 3)) return false;
  unsigned char* out = getOutputImagePtr();
  if (out == nullptr) return false;
  const ptrdiff_t sampleBytes = is16 ? 2 : 1;
  for (int c = 0; c < 3; ++c) {
    static_cast<void>(ekEdgeC1(is16 ? 1 : 0, out + (c + 1) * sampleBytes, 4, getOutputRowBytes(), width, height,
                               s.channels[c].sharp, s.details, s.radius, s.radius, s.channels[c].crisp));
    if (progress(c + 1, 3)) return false;
  }
  return true;
}
