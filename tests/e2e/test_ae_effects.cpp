// The two RGB sharpening effects as a user runs them: vphost loads each
// plug-in with the dynamic loader, the plug-in loads the core library beside
// it, and every output pixel equals the core library's exports called
// directly with the effect's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
// with `bits` a sample; `sharpened`: the channels Sharpen Edges gets to.
Frame expected(const EffectReference& ref, const Case& c, const Frame& in, bool deep, int bits, int sharpened = 3) {
  World w;
  w.allocate(in.width, in.height, deep);
  vphost::frameToWorld(in, w.def());
  if (c.colorBleed)
    ref.colorBleed(w.def(), c.bleed);
  else
    ref.sharpenEdges(w.def(), c.sharpen, sharpened);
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

// Worlds of the given depth whose rows carry padding.
vphost::AeOptions paddedWorlds(bool deep) {
  vphost::AeOptions options;
  options.deep = deep;
  options.extraRowBytes = 24;
  return options;
}

// The effect of a case in a session of this process over one frame, its
// parameters set from the case's -vf text.
class InProcessRun : public e2e::AeEffectSession {
 public:
  InProcessRun(const Case& c, const Frame& frame, const vphost::AeOptions& options)
      : AeEffectSession(std::string(VP_PLUGIN_DIR) + (c.colorBleed ? "/ae-color-bleed.so" : "/ae-sharpen-edges.so"),
                        {frame}, options, c.filter) {}

  // The render's status, and the output world as the effect left it (also
  // when it stopped) in `out` with `bits` a sample.
  PF_Err render(Frame& out, int bits) {
    World w;
    const PF_Err err = session().render(0, w);
    vphost::worldToFrame(w.def(), out, bits);
    return err;
  }
};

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
        InProcessRun run(c, crop, paddedWorlds(deep));
        ASSERT_TRUE(run.ok());
        Frame out;
        ASSERT_EQ(run.render(out, deep ? 16 : 8), 0) << run.session().message();
        expectSame(out, expected(ref, c, crop, deep, deep ? 16 : 8),
                   std::string(c.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      }
}

// The parameters as a stored project knows them: ids, defaults, ranges and
// flags, and each effect's out flags.
TEST(AeEffectsInProcess, ParametersAsAProjectStoresThem) {
  struct Slider {
    int index;  // in the list after the input layer (id - 1)
    e2e::StoredSlider stored;
  };
  struct Effect {
    const Case& c;
    A_long numParams;
    std::vector<Slider> sliders;
    int advanced;  // the group's start
  };
  const Effect effects[] = {
      {kCases[0], 11, {{0, {1.25, 0.5, 3}}, {1, {2, 0.5, 16}}, {2, {1.25, 1, 4}}, {4, {10, 0, 10}},
                       {5, {1, 0.25, 4}}, {6, {1, 0.25, 4}}, {7, {1, 0.25, 4}}, {8, {1, 0.25, 4}}}, 3},
      {kCases[3], 13, {{0, {1.25, 0.5, 3}}, {1, {2, 0, 16}}, {2, {1.25, 1, 4}}, {3, {2, 1, 4}}, {5, {10, 0, 10}},
                       {6, {1, 0, 10}}, {7, {0.75, 0, 3}}, {8, {0, -4, 4}}, {9, {0, -4, 4}}}, 4},
  };
  const Frame crop = e2e::crop(readFrame(cityPath(0)), 0, 0, 16, 16);
  for (const Effect& e : effects) {
    InProcessRun run(e.c, crop, paddedWorlds(false));
    ASSERT_TRUE(run.ok());
    const std::vector<vphost::AeParam>& p = run.session().params();
    EXPECT_EQ(run.session().numParams(), e.numParams) << e.c.name;
    EXPECT_EQ(run.session().outFlags(), 0x2000040) << e.c.name;
    ASSERT_EQ(static_cast<A_long>(p.size()), e.numParams - 1) << e.c.name;
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].def.uu.id, static_cast<A_long>(i + 1)) << e.c.name;
    for (const Slider& sl : e.sliders) {
      const vphost::AeParam& slider = p[static_cast<size_t>(sl.index)];
      const std::string what = std::string(e.c.name) + " " + slider.key;
      e2e::expectSlider(slider, sl.stored, what);
      EXPECT_EQ(slider.def.flags, 0) << what;
    }
    EXPECT_EQ(p[static_cast<size_t>(e.advanced)].def.param_type, PF_Param_GROUP_START) << e.c.name;
    EXPECT_EQ(p[static_cast<size_t>(e.advanced)].def.flags, PF_ParamFlag_START_COLLAPSED) << e.c.name;
    EXPECT_EQ(p.back().def.param_type, PF_Param_GROUP_END) << e.c.name;
    if (!e.c.colorBleed) continue;
    // The colour-bleeding effect's preview choice: fixed over time, a
    // standard control.
    const PF_ParamDef& preview = p[10].def;
    EXPECT_EQ(preview.param_type, PF_Param_POPUP);
    EXPECT_EQ(preview.flags, 2);
    EXPECT_EQ(preview.ui_flags, 16);
    EXPECT_EQ(preview.u.pd.dephault, 1);
    EXPECT_EQ(preview.u.pd.num_choices, 3);
    EXPECT_STREQ(preview.u.pd.names, "Final RGB|Processed YC|Original YC");
  }
}

// Both effects work at every render quality; at a reduced resolution they
// leave the copied input.
TEST(AeEffectsInProcess, QualityAndResolution) {
  EffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame crop = e2e::crop(readFrame(cityPath(3)), 40, 30, 48, 40);
  for (const Case& c : {kCases[1], kCases[4]}) {
    vphost::AeOptions draft = paddedWorlds(false), half = paddedWorlds(false);
    draft.quality = PF_Quality_LO;
    half.downsample = {1, 2};
    Frame out;
    InProcessRun atDraft(c, crop, draft);
    ASSERT_TRUE(atDraft.ok());
    ASSERT_EQ(atDraft.render(out, 8), 0) << c.name;
    expectSame(out, expected(ref, c, crop, false, 8), std::string(c.name) + " below high quality");
    InProcessRun atHalf(c, crop, half);
    ASSERT_TRUE(atHalf.ok());
    ASSERT_EQ(atHalf.render(out, 8), 0) << c.name;
    expectSame(out, crop, std::string(c.name) + " at half resolution");
  }
}

PF_Err failingCopy(PF_ProgPtr, PF_EffectWorld*, PF_EffectWorld*, const PF_Rect*, const PF_Rect*) {
  return PF_Err_OUT_OF_MEMORY;
}

// A copy of the input that fails ends the render with the copy's status at
// every resolution, before any core call or progress report: the output
// stays as the host had it. Without the host's utility callbacks the shell's
// copy answers 515.
TEST(AeEffectsInProcess, AFailedCopyIsTheRendersStatus) {
  const Frame crop = e2e::crop(readFrame(cityPath(1)), 30, 20, 40, 32);
  struct Copy {
    const char* name;
    bool utils;
    PF_Err status;
  };
  for (const Case& c : {kCases[0], kCases[3]})
    for (const Copy copy : {Copy{"failing copy", true, PF_Err_OUT_OF_MEMORY}, Copy{"no utils", false, 515}})
      for (const uint32_t den : {1u, 2u}) {
        vphost::AeOptions options = paddedWorlds(false);
        options.downsample = {1, den};
        InProcessRun run(c, crop, options);
        ASSERT_TRUE(run.ok());
        PF_InData& in = run.session().inData();
        PF_UtilCallbacks* const hostUtils = in.utils;
        PF_UtilCallbacks failing = *hostUtils;
        failing.copy = failingCopy;
        in.utils = copy.utils ? &failing : nullptr;
        int reports = 0;
        run.session().setProgress([&](A_long, A_long) { ++reports; });

        World out;
        out.allocate(crop.width, crop.height, false, 24);
        // No sample equal to its neighbour nor a grey pixel: every core call
        // would change it.
        auto* bytes = static_cast<uint8_t*>(out.def().data);
        const size_t size = static_cast<size_t>(out.def().rowbytes) * static_cast<size_t>(out.def().height);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> before(bytes, bytes + size);

        const std::string what = std::string(c.name) + " " + copy.name + " at 1/" + std::to_string(den);
        EXPECT_EQ(run.renderInto(out), copy.status) << what;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes)) << what;
        EXPECT_EQ(reports, 0) << what;
        in.utils = hostUtils;
        run.session().setProgress(nullptr);
      }
}

// Every slider away from its default and from the others, so that each one
// must reach its own argument of the core call.
TEST(AeEffectsInProcess, EverySliderReachesItsOwnArgument) {
  EffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const SharpenEdgesParams sharpen{.radius = 1.75, .crispness = 3.5, .sharpness = 2.25, .details = 6.5,
                                   .greenCrisp = 0.5, .greenSharp = 1.5, .blueCrisp = 2.75, .blueSharp = 0.75};
  const ColorBleedParams bleed{.yRadius = 1.75, .crispness = 5.5, .sharpness = 2.5, .bleedRadius = 3, .details = 7,
                               .bleedThreshold = 4.5, .prefilter = 1.25, .shiftX = 2, .shiftY = -3};
  const Case cases[] = {
      {"sharpen_all",
       "ae-sharpen-edges=radius=1.75:crispness=3.5:sharpness=2.25:details=6.5:g_ch_crispness_adj=0.5:"
       "g_ch_sharpness_adj=1.5:b_ch_crispness_adj=2.75:b_ch_sharpness_adj=0.75",
       sharpen, {}, false},
      {"bleed_all",
       "ae-color-bleed=y_radius=1.75:crispness=5.5:sharpness=2.5:color_bleeding_radius=3:details=7:"
       "color_bleeding_threshold=4.5:color_prefilter_radius=1.25:color_shift_x=2:color_shift_y=-3",
       {}, bleed, true},
  };
  const Frame crop = e2e::crop(readFrame(cityPath(5)), 90, 60, 64, 48);
  for (const Case& c : cases) {
    InProcessRun run(c, crop, paddedWorlds(false));
    ASSERT_TRUE(run.ok());
    Frame out;
    ASSERT_EQ(run.render(out, 8), 0) << run.session().message();
    expectSame(out, expected(ref, c, crop, false, 8), c.name);
  }
}

// The progress reports of each effect, and a cancel at each of them: the
// host's status, with the work done before the report kept. Sharpen Edges
// reports before each channel and at the end; the colour-bleeding repair
// after the conversion to YC and after the repair ("Original YC" stops
// after the first).
TEST(AeEffectsInProcess, ProgressReportsAndACancelAtEach) {
  EffectReference ref;
  ASSERT_TRUE(ref.loaded());
  using Reports = std::vector<std::pair<A_long, A_long>>;
  // What the output holds after a cancel at report k (from 1): the work done
  // up to then.
  using LeftAt = std::function<Frame(const Frame& in, int k)>;
  auto sharpenedBefore = [&](const Case& c) -> LeftAt {
    return [&, c](const Frame& in, int k) { return expected(ref, c, in, false, 8, k - 1); };
  };
  auto bleedBefore = [&](const Case& c) -> LeftAt {
    return [&, c](const Frame& in, int k) {
      Case shown = c;
      shown.bleed.preview = k == 1 ? 3 : 2;  // the YC data of the step before the report
      return expected(ref, shown, in, false, 8);
    };
  };
  struct Run {
    const Case& c;
    Reports reports;
    LeftAt leftAt;
  };
  const Run runs[] = {
      {kCases[2], {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, sharpenedBefore(kCases[2])},
      {kCases[4], {{2, 10}, {8, 10}}, bleedBefore(kCases[4])},
      {kCases[5], {{2, 10}, {8, 10}}, bleedBefore(kCases[5])},
      {kCases[6], {{2, 10}}, bleedBefore(kCases[6])},
  };
  const Frame crop = e2e::crop(readFrame(cityPath(2)), 120, 80, 48, 40);
  for (const Run& r : runs) {
    InProcessRun run(r.c, crop, paddedWorlds(false));
    ASSERT_TRUE(run.ok());
    const int count = static_cast<int>(r.reports.size());
    for (int cancelAt = 1; cancelAt <= count + 1; ++cancelAt) {  // count + 1: no cancel
      std::atomic<bool> cancel{false};
      Reports reports;
      run.session().setCancel(&cancel);
      run.session().setProgress([&](A_long n, A_long total) {
        reports.emplace_back(n, total);
        if (static_cast<int>(reports.size()) == cancelAt) cancel = true;
      });
      Frame out;
      const std::string what = std::string(r.c.name) + " cancelled at report " + std::to_string(cancelAt);
      const bool cancelled = cancelAt <= count;
      EXPECT_EQ(run.render(out, 8), cancelled ? PF_Interrupt_CANCEL : PF_Err_NONE) << what;
      EXPECT_EQ(reports, Reports(r.reports.begin(), r.reports.begin() + std::min(cancelAt, count))) << what;
      expectSame(out, cancelled ? r.leftAt(crop, cancelAt) : expected(ref, r.c, crop, false, 8), what);
      run.session().setCancel(nullptr);
      run.session().setProgress(nullptr);
    }
  }
}

}  // namespace
