// The settings the twin edge sharpeners share, against the rules of each
// family written out from 16.16 slider values, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "edge_settings.h"

namespace {

// Turns a 16.16 count into a float. Dividing by 65536 is exact, and every count used here is below
// 2^24, so the int-to-float step is exact too.
float fx(int32_t fixed) { return static_cast<float>(fixed) / 65536.0f; }

// Slider values as 16.16 counts: defaults, ends of the ranges, odd values.
struct RGBCase {
  // The last four scale channel 1's and channel 2's crisp and sharp in the check below.
  int32_t radius, crispness, sharpness, details, gc, gs, bc, bs;
};
// The defaults are radius 1.25, crispness 2, sharpness 1.25 and Details 10, so per is 0.8, crisp
// is 1.6 and sharp is 1.2.
const RGBCase kRGBCases[] = {
    {81920, 131072, 81920, 655360, 65536, 65536, 65536, 65536},  // the defaults
    {65536, 131072, 81920, 0, 65536, 65536, 65536, 65536},       // Details 0, radius 1
    {32768, 32768, 65536, 1, 16384, 262144, 16384, 262144},
    {196608, 1048576, 262144, 655359, 99999, 12345, 200001, 77777},
    {111411, 216269, 137625, 281805, 32768, 98304, 65537, 65535},
};

TEST(RGBEdgeSettings, TheEffectsRuleFromSixteenSixteenValues) {
  for (const RGBCase& c : kRGBCases) {
    const RGBEdgeSettings s = rgbEdgeSettings({fx(c.radius), fx(c.crispness), fx(c.sharpness), fx(c.details), fx(c.gc),
                                              fx(c.gs), fx(c.bc), fx(c.bs)},
                                             SettingsArithmetic::kEffect);
    // Each division by the radius multiplies by 65536 over its 16.16 value.
    const float per = 65536.0f / static_cast<float>(c.radius);
    const float crisp = fx(c.crispness) * per;
    // Only the part of sharpness above 1 is scaled by the radius.
    const float sharp = 1.0f + (fx(c.sharpness) - 1.0f) * per;
    EXPECT_EQ(s.radius, fx(c.radius));
    // 1.5258789e-7 is 0.01 / 65536. The defaults leave 655460 - 655360 = 100 counts, which are
    // then multiplied by 0.8.
    EXPECT_EQ(s.details, static_cast<float>(655460 - c.details) * 1.5258789e-7f * per) << c.details;
    EXPECT_EQ(s.channels[0].crisp, crisp);
    EXPECT_EQ(s.channels[0].sharp, sharp);
    // The other channels are channel 0's values times their own multipliers, rounded once more in
    // float.
    EXPECT_EQ(s.channels[1].crisp, crisp * fx(c.gc));
    EXPECT_EQ(s.channels[1].sharp, sharp * fx(c.gs));
    EXPECT_EQ(s.channels[2].crisp, crisp * fx(c.bc));
    EXPECT_EQ(s.channels[2].sharp, sharp * fx(c.bs));
  }
}

// The filter rule works from float sliders in its own order of operations, and exact equality
// holds it to that order: it multiplies by a reciprocal of the radius and multiplies crispness in
// double.
TEST(RGBEdgeSettings, TheFiltersRuleFromFloatValues) {
  // The empty braces give the defaults, as the next test's 1.6 and 1.2 show.
  const RGBEdgeInputs cases[] = {{}, {1, 2, 1.25f, 0}, {0.5f, 0.5f, 1, 0.3f, 0.25f, 4, 0.25f, 4},
                                 {2.9f, 15.7f, 3.3f, 4.3f, 1.7f, 0.6f, 2.2f, 3.1f}};
  for (const RGBEdgeInputs& in : cases) {
    const RGBEdgeSettings s = rgbEdgeSettings(in, SettingsArithmetic::kFilter);
    const float h = 1.0f / in.radius;
    const float crisp = static_cast<float>(static_cast<double>(h) * in.crispness);
    const float sharp = (in.sharpness - 1.0f) * h + 1.0f;
    // Here the slider is scaled up to counts before the subtraction and back down after it, unlike
    // the effect's fixed 1.5258789e-7.
    EXPECT_EQ(s.details, (655460.0f - 65536.0f * in.details) * (0.01f * h) / 65536.0f);
    EXPECT_EQ(s.channels[0].crisp, crisp);
    EXPECT_EQ(s.channels[0].sharp, sharp);
    // Only the blue crisp and green sharp products are checked here.
    EXPECT_EQ(s.channels[2].crisp, crisp * in.blueCrisp);
    EXPECT_EQ(s.channels[1].sharp, sharp * in.greenSharp);
  }
}

// The two rules round differently, so each is compared to the constants with a tolerance rather
// than bit for bit.
TEST(RGBEdgeSettings, DefaultsAndTheDetailsFloor) {
  for (const SettingsArithmetic a : {SettingsArithmetic::kEffect, SettingsArithmetic::kFilter}) {
    const RGBEdgeSettings s = rgbEdgeSettings({}, a);
    EXPECT_FLOAT_EQ(s.channels[0].crisp, 1.6f);
    EXPECT_FLOAT_EQ(s.channels[0].sharp, 1.2f);
    // Details 10 leaves 100 / 65536 of a percent, per unit of radius.
    EXPECT_NEAR(s.details, 100 * 1.5258789e-7 / 1.25, 1e-12);
    // With radius 1 and Details 0: 655460 / 65536 = 10.0015258789, times 0.01.
    EXPECT_NEAR(rgbEdgeSettings({1, 2, 1.25f, 0}, a).details, 0.100015258789, 1e-8);
  }
}

struct BleedCase {
  int32_t radius, crispness, sharpness, details, prefilter, bleedRadius, bleedThreshold;
};
// The bleed defaults add prefilter 0.75, bleed radius 2 and bleed threshold 1 to the edge
// defaults; 638976 is 9.75 * 65536.
const BleedCase kBleedCases[] = {
    {81920, 131072, 81920, 655360, 49152, 131072, 65536},  // the defaults
    {81920, 131072, 81920, 638976, 49152, 131072, 65536},  // Details 9.75 acts as 9
    {32768, 0, 65536, 0, 0, 65536, 0},
    {196608, 1048576, 262144, 1, 196608, 262144, 655360},
    {111411, 216269, 137625, 281805, 12345, 190055, 176947},
};

TEST(ColourBleedSettings, TheEffectsRuleFromSixteenSixteenValues) {
  for (const BleedCase& c : kBleedCases) {
    const ColourBleedSettings s = colourBleedSettings(
        {fx(c.radius), fx(c.crispness), fx(c.sharpness), fx(c.details), fx(c.prefilter), fx(c.bleedRadius),
         fx(c.bleedThreshold)},
        SettingsArithmetic::kEffect);
    const float r = fx(c.radius);
    const float per = 1.0f / r;
    EXPECT_EQ(s.sharp, (fx(c.sharpness) - 1.0f) * per + 1.0f);
    // c.details / 65536 is integer division, so the effect drops Details' fraction. 10.001f holds
    // about 10.0010004, so the defaults leave 0.0010004 * 0.01 * 0.8 = 8.0032e-6.
    EXPECT_EQ(s.details, per * ((10.001f - static_cast<float>(c.details / 65536)) * 0.01f)) << c.details;
    EXPECT_EQ(s.crisp, fx(c.crispness) * per);
    EXPECT_EQ(s.radius, r);
    EXPECT_EQ(s.prefilter, fx(c.prefilter));
    EXPECT_EQ(s.bleedRadius, fx(c.bleedRadius));
    // 3.90625e-7 is 0.0256 / 65536. The default threshold of 65536 counts gives 0.0256, which
    // bleed radius 2 halves to 0.0128.
    EXPECT_EQ(s.bleedThreshold,
              (1.0f / fx(c.bleedRadius)) * (static_cast<float>(c.bleedThreshold) * 3.90625e-7f));
  }
}

TEST(ColourBleedSettings, TheFiltersRuleFromFloatValues) {
  const ColourBleedInputs cases[] = {{}, {1.25f, 2, 1.25f, 9.75f}, {0.5f, 0, 1, 0, 0, 1, 0},
                                     {2.9f, 15.7f, 3.3f, 4.3f, 2.2f, 3.7f, 9.1f}};
  for (const ColourBleedInputs& in : cases) {
    const ColourBleedSettings s = colourBleedSettings(in, SettingsArithmetic::kFilter);
    const float r = in.radius;
    EXPECT_EQ(s.sharp, 1.0f + (in.sharpness - 1.0f) / r);
    // The filter keeps Details' fraction and divides by the radius instead of multiplying by its
    // reciprocal.
    EXPECT_EQ(s.details, (10.001f - in.details) * 0.01f / r);
    EXPECT_EQ(s.crisp, in.crispness / r);
    EXPECT_EQ(s.bleedThreshold, in.bleedThreshold * 0.0256f / in.bleedRadius);
  }
}

TEST(ColourBleedSettings, Defaults) {
  for (const SettingsArithmetic a : {SettingsArithmetic::kEffect, SettingsArithmetic::kFilter}) {
    const ColourBleedSettings s = colourBleedSettings({}, a);
    EXPECT_FLOAT_EQ(s.sharp, 1.2f);
    EXPECT_NEAR(s.details, 8.0032e-6, 1e-9);
    EXPECT_FLOAT_EQ(s.crisp, 1.6f);
    EXPECT_FLOAT_EQ(s.bleedThreshold, 0.0128f);
  }
  // Only the effect takes Details in whole steps.
  EXPECT_NEAR(colourBleedSettings({1, 2, 1.25f, 9.75f}, SettingsArithmetic::kEffect).details, 1.001 * 0.01, 1e-7);
  // With radius 1, 10.001 - 9.75 leaves 0.251 here, where the effect's whole step 9 left 1.001.
  EXPECT_NEAR(colourBleedSettings({1, 2, 1.25f, 9.75f}, SettingsArithmetic::kFilter).details, 0.251 * 0.01, 1e-7);
}

}  // namespace
