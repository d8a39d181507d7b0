#include "edge_settings.h"

#include <cmath>

RGBEdgeSettings rgbEdgeSettings(const RGBEdgeInputs& in, SettingsArithmetic arithmetic) {
  // Crispness, sharpening and detail are strengths per unit of radius: each
  // is divided by the radius, as a multiplication by its reciprocal. For a
  // 16.16 radius R, 1 / (R / 65536) is exactly 65536 / R.
  const float h = 1.0f / in.radius;
  // The product taken in double and rounded once is the single-precision
  // product (two 24-bit significands fit in 53 bits).
  const float crisp = static_cast<float>(static_cast<double>(h) * in.crispness);
  // Sharpness 1 means no sharpening: only the excess over 1 scales.
  const float sharp = (in.sharpness - 1.0f) * h + 1.0f;
  // Details run 0..10 and ask for (10 - Details) percent of the detail layer
  // per unit of radius; the 16.16 count 655460 instead of 655360 (10.0)
  // leaves 100 / 65536 of a percent at Details 10, so fine detail is never
  // dropped altogether. The numerator is exact for every 16.16 value.
  const float numerator = 655460.0f - 65536.0f * in.details;
  float details;
  if (arithmetic == SettingsArithmetic::kEffect) {
    // 1.5258789e-7 is the single-precision 0.01 / 65536: percent per 16.16
    // count first, then the radius.
    details = numerator * 1.5258789e-7f * h;
  } else {
    // The percentage per unit of radius first, then back from 16.16 counts.
    details = numerator * (0.01f * h) / 65536.0f;
  }
  RGBEdgeSettings s{};
  s.radius = in.radius;
  s.details = details;
  s.channels[0] = {crisp, sharp};
  s.channels[1] = {crisp * in.greenCrisp, sharp * in.greenSharp};
  s.channels[2] = {crisp * in.blueCrisp, sharp * in.blueSharp};
  return s;
}

ColourBleedSettings colourBleedSettings(const ColourBleedInputs& in, SettingsArithmetic arithmetic) {
  const bool effect = arithmetic == SettingsArithmetic::kEffect;
  // The effect multiplies by reciprocals, the filter divides; the two round
  // differently in the last bit.
  const float perRadius = 1.0f / in.radius;
  auto byRadius = [&](float v) { return effect ? v * perRadius : v / in.radius; };
  auto byBleedRadius = [&](float v) { return effect ? (1.0f / in.bleedRadius) * v : v / in.bleedRadius; };
  // The effect's Details acts in whole steps only (9.75 acts as 9).
  const float details = effect ? std::trunc(in.details) : in.details;

  ColourBleedSettings s{};
  // Strengths per unit of radius, as in rgbEdgeSettings; sharpness 1 means
  // no sharpening, so only the excess over 1 scales.
  s.sharp = byRadius(in.sharpness - 1.0f) + 1.0f;
  // (10 - Details) percent of the detail layer; 10.001 keeps a trace at
  // Details 10 so that fine detail is never dropped altogether.
  s.details = byRadius((10.001f - details) * 0.01f);
  s.radius = in.radius;
  s.crisp = byRadius(in.crispness);
  s.prefilter = in.prefilter;
  s.bleedRadius = in.bleedRadius;
  // The core works on planes scaled to 0..1 of full scale; one unit of the
  // slider is 0.0256 of full scale (about 6.5 steps of 8-bit video), spread
  // over the bleeding radius. For a 16.16 slider, its count times 3.90625e-7
  // (0.0256 / 65536) is exactly this product.
  s.bleedThreshold = byBleedRadius(in.bleedThreshold * 0.0256f);
  return s;
}
