// The two RGB sharpening effects as a user runs them: vphost loads each
// plug-in with the dynamic loader, the plug-in loads the core library beside
// it, and every output pixel equals the core library's exports called
// directly with the effect's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ae_effect_reference.h"
#include "ae_session.h"
#include "ae_vphost_runs.h"
#include "city_frames.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "world.h"

namespace {

using aetest::ColorBleedParams;
using aetest::EffectReference;
using aetest::SharpenEdgesParams;
using vphost::Frame;
using vphost::World;

using e2e::cityPath;
using e2e::expectSame;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::readFrame;

struct Case {
  const char* name;
  const char* filter;  // the -vf argument
  SharpenEdgesParams sharpen;
  ColorBleedParams bleed;
  bool colorBleed;
};

// What the effect makes of `in` in a world of the given depth, written out
// with `bits` a sample.
Frame expected(const EffectReference& ref, const Case& c, const Frame& in, bool deep, int bits) {
  World w;
  w.allocate(in.width, in.height, deep);
  vphost::frameToWorld(in, w.def());
  if (c.colorBleed)
    ref.colorBleed(w.def(), c.bleed);
  else
    ref.sharpenEdges(w.def(), c.sharpen);
  Frame out;
  vphost::worldToFrame(w.def(), out, bits);
  return out;
}

SharpenEdgesParams sharpenWith(double radius, double crispness) {
  SharpenEdgesParams p;
  p.radius = radius;
  p.crispness = crispness;
  return p;
}

SharpenEdgesParams sharpenAdjusted() {
  SharpenEdgesParams p;
  p.details = 0;
  p.greenCrisp = 0.5;
  p.blueSharp = 3.3;
  return p;
}

ColorBleedParams bleedWith(double yRadius, double details, double shiftX, double shiftY, int preview) {
  ColorBleedParams p;
  p.yRadius = yRadius;
  p.details = details;
  p.shiftX = shiftX;
  p.shiftY = shiftY;
  p.preview = preview;
  return p;
}

const Case kCases[] = {
    {"sharpen_defaults", "ae-sharpen-edges", {}, {}, false},
    {"sharpen_set", "ae-sharpen-edges=radius=1.5:crispness=3", sharpenWith(1.5, 3), {}, false},
    {"sharpen_channels", "ae-sharpen-edges=details=0:g_ch_crispness_adj=0.5:b_ch_sharpness_adj=3.3",
     sharpenAdjusted(), {}, false},
    {"bleed_defaults", "ae-color-bleed", {}, {}, true},
    {"bleed_set", "ae-color-bleed=y_radius=1.5:details=9.75:color_shift_x=-1.5:color_shift_y=3.99", {},
     bleedWith(1.5, 9.75, -1.5, 3.99, 1), true},
    {"bleed_processed_yc", "ae-color-bleed=preview_mode=processed_yc", {}, bleedWith(1.25, 10, 0, 0, 2), true},
    {"bleed_original_yc", "ae-color-bleed=preview_mode=3", {}, bleedWith(1.25, 10, 0, 0, 3), true},
};

class AeEffectsThroughVphost : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(AeEffectsThroughVphost, EqualTheExportsOnTheCityFrames) {
  const auto& [c, bits] = GetParam();
  EffectReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = e2e::runVphostOnCity(c.filter, bits, dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress bar";
  for (int i = 0; i < kCityCount; ++i) {
    const Frame in = readFrame(cityPath(i));
    const std::string name = e2e::outName(i);
    expectSame(readFrame(dir.file(name)), expected(ref, c, in, bits == 16, bits), std::string(c.name) + " " + name);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, AeEffectsThroughVphost, ::testing::Combine(::testing::ValuesIn(kCases),
                                                                             ::testing::Values(8, 16)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Odd and tiny frames, in worlds whose rows carry padding, through the host
// library in this process.
TEST(AeEffectsInProcess, OddAndTinyFramesEqualTheExports) {
  EffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame city = readFrame(cityPath(0));
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{351, 223}, Size{20, 10}, Size{1, 1}})
    for (const Case& c : {kCases[1], kCases[4]})
      for (const bool deep : {false, true}) {
        const Frame crop = e2e::crop(city, 1, 1, s.w, s.h);
        vphost::MemorySource source({crop});
        vphost::AeEffect effect;
        std::string error;
        ASSERT_TRUE(effect.load(std::string(VP_PLUGIN_DIR) + (c.colorBleed ? "/ae-color-bleed.so"
                                                                             : "/ae-sharpen-edges.so"),
                                error))
            << error;
        vphost::AeOptions options;
        options.deep = deep;
        options.extraRowBytes = 24;
        vphost::AeSession session(effect, source, options);
        ASSERT_EQ(session.globalSetup(), 0) << session.message();
        ASSERT_EQ(session.paramsSetup(), 0);
        ASSERT_TRUE(e2e::applyFilterText(session, c.filter, error)) << error;
        ASSERT_EQ(session.sequenceSetup(), 0);
        Frame out;
        ASSERT_EQ(session.render(0, out, deep ? 16 : 8), 0) << session.message();
        expectSame(out, expected(ref, c, crop, deep, deep ? 16 : 8),
                   std::string(c.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
        EXPECT_EQ(session.sequenceSetdown(), 0);
        EXPECT_EQ(session.globalSetdown(), 0);
        EXPECT_EQ(session.checkedOut(), 0);
      }
}

}  // namespace
