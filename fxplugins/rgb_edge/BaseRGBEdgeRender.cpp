/*
 * Runs the core one-channel edge sharpener over the output's red, green and blue samples in turn.
 * Each channel gets its own crispness and sharpness from rgbEdgeSettings. Progress is reported as
 * 0 of 3 before the work and then once after each channel.
 */
#include "BaseRGBEdgeRender.h"

#include <cstddef>

bool BaseRGBEdgeRender::render() {
  if (!conditionsValid()) return false;
  const bool is16 = isDeep();
  const auto ekEdgeC1 = bind<decltype(&::ekEdgeC1)>("ekEdgeC1", "Could not load function 'ekEdgeC1'");
  if (ekEdgeC1 == nullptr) return false;
  const int width = getInputImageWidth();
  const int height = getInputImageHeight();
  const float crispness = getFloatValue(kRGBEdgeCrispness);
  const float sharpness = getFloatValue(kRGBEdgeSharpness);
  const float radius = getFloatValue(kRGBEdgeRadius);
  const float details = getFloatValue(kRGBEdgeDetails);
  // A crispness of 0 leaves the output as it was filled and counts as success.
  if (crispness == 0.0f) return true;
  const RGBEdgeSettings s = rgbEdgeSettings(
      {radius, crispness, sharpness, details, getFloatValue(kRGBEdgeGreenCrispAdj),
       getFloatValue(kRGBEdgeGreenSharpAdj), getFloatValue(kRGBEdgeBlueCrispAdj), getFloatValue(kRGBEdgeBlueSharpAdj)},
      SettingsArithmetic::kFilter);
  if (progress(0, 3)) return false;
  unsigned char* out = getOutputImagePtr();
  if (out == nullptr) return false;
  const ptrdiff_t sampleBytes = is16 ? 2 : 1;
  for (int c = 0; c < 3; ++c) {
    // The sample after alpha plus c: with 16-bit samples, green (c = 1) starts 4 bytes into the
    // pixel. The result is discarded, so a refused channel leaves its samples as they were.
    static_cast<void>(ekEdgeC1(is16 ? 1 : 0, out + (c + 1) * sampleBytes, 4, getOutputRowBytes(), width, height,
                               s.channels[c].sharp, s.details, s.radius, s.radius, s.channels[c].crisp));
    if (progress(c + 1, 3)) return false;
  }
  return true;
}
