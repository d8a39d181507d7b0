// The three tiled After Effects effects ("Remove compression artifacts",
// "Wavelet Filter", the line-accent sharpener) as a user runs them: vphost
// or the host library loads each plug-in with the dynamic loader, the
// plug-in loads the core library beside it, and every output pixel equals
// the core library's exports called directly over the effect's tiles with
// its values.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ae_session.h"
#include "ae_tile_effect_reference.h"
#include "ae_vphost_runs.h"
#include "city_frames.h"
#include "plugin_folder.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "world.h"

namespace {

using aetest::DeblockParams;
using aetest::LineAccentParams;
using aetest::Region;
using aetest::TileEffectReference;
using aetest::WaveletParams;
using vphost::Frame;
using vphost::World;

using e2e::cityPath;
using e2e::expectSame;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::readFrame;

enum class Effect { kDeblock, kWavelet, kLineAccent };

const char* moduleName(Effect e) {
  switch (e) {
    case Effect::kDeblock:
      return "ae-deblock";
    case Effect::kWavelet:
      return "ae-wavelet";
    case Effect::kLineAccent:
      return "ae-line-accent";
  }
  return "";
}

struct Case {
  const char* name;
  Effect effect;
  const char* filter;  // the -vf argument
  DeblockParams deblock;
  WaveletParams wavelet;
  LineAccentParams line;
};

// The effect's reference over `region` of `out`, which holds the copied input.
int applyReference(const TileEffectReference& ref, const Case& c, const PF_LayerDef& in, PF_LayerDef& out, Region region,
                   int tiles = -1) {
  switch (c.effect) {
    case Effect::kDeblock:
      return ref.deblock(in, out, c.deblock, region, tiles);
    case Effect::kWavelet:
      return ref.wavelet(in, out, c.wavelet, region, tiles);
    case Effect::kLineAccent:
      return ref.lineAccent(in, out, c.line, region, tiles);
  }
  return 0;
}

bool deepAware(Effect e) { return e != Effect::kDeblock; }

// What the effect makes of `in` on a world of the given depth (the deblock
// always gets 8-bit worlds), written out with `bits` a sample.
Frame expected(const TileEffectReference& ref, const Case& c, const Frame& in, bool deep, int bits) {
  World input, output;
  input.allocate(in.width, in.height, deep && deepAware(c.effect));
  output.allocate(in.width, in.height, deep && deepAware(c.effect));
  vphost::frameToWorld(in, input.def());
  vphost::frameToWorld(in, output.def());
  applyReference(ref, c, input.def(), output.def(), aetest::wholeWorld(output.def()));
  Frame out;
  vphost::worldToFrame(output.def(), out, bits);
  return out;
}

DeblockParams deblockWith(double suppression, int subsample, bool best, bool interlaced = false) {
  DeblockParams p;
  p.suppression = suppression;
  p.subsample = subsample;
  p.best = best;
  p.interlaced = interlaced;
  return p;
}

WaveletParams waveletSet() {
  WaveletParams p;
  p.noise = 5.5;
  p.sharpness = 2;
  p.maxSuppression = 0.7;
  p.hardness = 0.2;
  p.thresholdAdj[1] = 1.5;
  p.sharpAdj[2] = -0.5;
  p.sharpAdj[0] = 1.25;
  p.channelAdj[1] = 2;
  return p;
}

LineAccentParams lineWith(int preview) {
  LineAccentParams p;
  p.preview = preview;
  return p;
}

LineAccentParams lineSet() {
  LineAccentParams p;
  p.radius = 2;
  p.lineAccent = 0.5;
  p.noise = 3;
  p.verSuppress = 1;
  p.horSuppress = 0.4;
  p.cRadius = 3;
  p.cThreshold = 2.5;
  p.sharpness = 2.75;
  return p;
}

const Case kCases[] = {
    {"deblock_defaults", Effect::kDeblock, "ae-deblock", {}, {}, {}},
    {"deblock_set", Effect::kDeblock, "ae-deblock=suppression=1:ycbcr_subsample=4_4_4:processing_mode=0",
     deblockWith(1, 1, false), {}, {}},
    {"deblock_half", Effect::kDeblock, "ae-deblock=suppression=0.5:ycbcr_subsample=2", deblockWith(0.5, 2, true), {},
     {}},
    {"wavelet_defaults", Effect::kWavelet, "ae-wavelet", {}, {}, {}},
    {"wavelet_set", Effect::kWavelet,
     "ae-wavelet=noise_threshold=5.5:sharpness=2:max_suppression=0.7:threshold_hardness=0.2:threshold_adj_r_2_2=1.5:"
     "sharp_adj_r_1_0=-0.5:sharp_adj_r_4_5=1.25:g_threshold_adj=2",
     {}, waveletSet(), {}},
    {"line_defaults", Effect::kLineAccent, "ae-line-accent", {}, {}, {}},
    {"line_set", Effect::kLineAccent,
     "ae-line-accent=radius=2:line_accent=0.5:noise_threshold=3:ver_line_suppress=1:hor_line_suppress=0.4:c_radius=3:"
     "c_threshold=2.5:sharpness=2.75",
     {}, {}, lineSet()},
    {"line_processed_yc", Effect::kLineAccent, "ae-line-accent=preview_mode=processed_yc", {}, {}, lineWith(2)},
    {"line_original_yc", Effect::kLineAccent, "ae-line-accent=preview_mode=3", {}, {}, lineWith(3)},
};

const Case& findCase(const std::string& name) {
  for (const Case& c : kCases)
    if (name == c.name) return c;
  throw std::out_of_range(name);
}

// ---------------------------------------------------------------- vphost --

class TileEffectsThroughVphost : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(TileEffectsThroughVphost, EqualTheExportsOnTheCityFrames) {
  const auto& [c, bits] = GetParam();
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = e2e::runVphostOnCity(c.filter, bits, dir.file("out_%03d.png"),
                                                       c.effect == Effect::kDeblock ? e2e::kJpegRunEnv
                                                                                    : std::vector<std::string>{});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress bar";
  for (int i = 0; i < kCityCount; ++i) {
    const Frame in = readFrame(cityPath(i));
    const Frame want = expected(ref, c, in, bits == 16, bits);
    expectSame(readFrame(dir.file(e2e::outName(i))), want, std::string(c.name) + " " + e2e::outName(i));
    if (bits == 8) {
      EXPECT_NE(want.rgba, in.rgba) << c.name << " works on the picture";
    }
  }
}

std::vector<std::tuple<Case, int>> vphostCases() {
  std::vector<std::tuple<Case, int>> v;
  for (const Case& c : kCases) {
    v.emplace_back(c, 8);
    // The deblock is 8-bit only; one of its cases shows a 16-bit project
    // still hands it 8-bit worlds.
    if (deepAware(c.effect) || std::string(c.name) == "deblock_defaults") v.emplace_back(c, 16);
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Effects, TileEffectsThroughVphost, ::testing::ValuesIn(vphostCases()), [](const auto& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
});

// Interlaced footage, woven from the city frames, cleaned field by field.
TEST(TileEffectsThroughVphost, DeblockCleansWovenFramesFieldByField) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir wovenDir, dir;
  std::vector<Frame> woven;
  for (int k = 0; k + 1 < kCityCount; k += 2) {
    Frame f = e2e::woven(readFrame(cityPath(k)), readFrame(cityPath(k + 1)));
    std::string error;
    ASSERT_TRUE(vphost::writePng(wovenDir.file(e2e::outName(static_cast<int>(woven.size()))), f, error)) << error;
    woven.push_back(std::move(f));
  }
  struct Run {
    const char* vf;
    DeblockParams params;
  };
  for (const Run run : {Run{"ae-deblock=video_type=1", deblockWith(0x4CCC / 65536.0, 3, true, true)},
                        Run{"ae-deblock=video_type=1:processing_mode=0:ycbcr_subsample=2",
                            deblockWith(0x4CCC / 65536.0, 2, false, true)}}) {
    const Case c{"deblock_interlaced", Effect::kDeblock, run.vf, run.params, {}, {}};
    const vptest::ProgramResult r =
        vptest::runProgram({VP_VPHOST, "-field_order", "tt", "-start_number", "1", "-i", wovenDir.file("out_%03d.png"),
                            "-vf", run.vf, "-y", dir.file("out_%03d.png")},
                           e2e::kJpegRunEnv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (size_t i = 0; i < woven.size(); ++i) {
      const std::string name = e2e::outName(static_cast<int>(i));
      const Frame want = expected(ref, c, woven[i], false, 8);
      expectSame(readFrame(dir.file(name)), want, std::string(run.vf) + " " + name);
      // Not the progressive result: the fields were cleaned apart.
      Case progressive = c;
      progressive.deblock.interlaced = false;
      EXPECT_NE(want.rgba, expected(ref, progressive, woven[i], false, 8).rgba);
    }
  }
}

TEST(TileEffectsThroughVphost, HelpShowsEachEffectsTextAndKeys) {
  struct Help {
    const char* plugin;
    std::vector<const char*> texts;
  };
  const Help helps[] = {
      {"ae-deblock",
       {"Remove compression artifacts, v2.3", "Remove blocks and frings caused by block-based video compression.",
        "video_type", "suppression", "ycbcr_subsample", "processing_mode", "4_4_4"}},
      {"ae-wavelet",
       {"Wavelet filter for video denoising, feature preserving smoothing, and edge equalization.", "noise_threshold",
        "sharpness", "max_suppression", "threshold_hardness", "threshold_adj_r_4_5", "threshold_adj_r_2_2",
        "threshold_adj_r_1_0", "sharp_adj_r_4_5", "sharp_adj_r_2_2", "sharp_adj_r_1_0", "r_threshold_adj",
        "g_threshold_adj", "b_threshold_adj"}},
      {"ae-line-accent",
       {"Revuvad, Edad Evezav", "Sharpen video, accentuate lines, and suppress jagged edges", "radius", "line_accent",
        "sharpness", "noise_threshold", "hor_line_suppress", "ver_line_suppress", "c_radius", "c_sharpness",
        "c_threshold", "preview_mode", "processed_yc"}},
  };
  for (const Help& h : helps) {
    const vptest::ProgramResult r = vptest::runProgram({VP_VPHOST, "-h", std::string("plugin=") + h.plugin});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* t : h.texts) EXPECT_NE(r.out.find(t), std::string::npos) << h.plugin << ": " << t << "\n" << r.out;
  }
  const vptest::ProgramResult list = vptest::runProgram({VP_VPHOST, "-plugins"});
  for (const char* p : {"ae-deblock", "ae-wavelet", "ae-line-accent"}) EXPECT_NE(list.out.find(p), std::string::npos);
}

// A core library without the effects' exports: vphost stops at the first
// render with status 9001 and the effect's text, and writes nothing.
TEST(TileEffectsThroughVphost, AStubLibraryWithoutTheExportGives9001AndTheText) {
  struct Missing {
    const char* plugin;
    const char* text;
  };
  for (const Missing m : {Missing{"ae-deblock", "status 9001: Cannot get lib function kxDeJpeg"},
                          Missing{"ae-wavelet", "status 9001: Wavelet Filter"},
                          Missing{"ae-line-accent", "status 9001: Revuvad, Edad Evezav"}}) {
    vptest::TempDir plugins, dir;
    e2e::stagePlugin(plugins, m.plugin, VP_STUB_CORE);
    const vptest::ProgramResult r = vptest::runProgram(
        {VP_VPHOST, "-start_number", std::to_string(kCityFirst), "-i", vptest::dataPath("city_%03d.png"), "-vf",
         m.plugin, dir.file("out_%03d.png")},
        {"VPHOST_PLUGIN_PATH=" + plugins.path()});
    EXPECT_EQ(r.exitCode, 1) << m.plugin;
    EXPECT_NE(r.err.find(m.text), std::string::npos) << r.err;
    EXPECT_FALSE(vptest::fileExists(dir.file("out_001.png"))) << m.plugin;
  }
}

// ------------------------------------------------------------- in process --

// One effect loaded from `dir` (the plug-in directory unless given) in a
// session over `frames`, its parameters set from a -vf text.
class EffectSession : public e2e::AeEffectSession {
 public:
  EffectSession(Effect e, std::vector<Frame> frames, vphost::AeOptions options, const std::string& filter = "",
                const std::string& dir = VP_PLUGIN_DIR)
      : AeEffectSession(dir + "/" + moduleName(e) + ".so", std::move(frames), options, filter) {}
};

Frame cityCrop(int w, int h, int x0 = 1, int y0 = 1) { return e2e::crop(readFrame(cityPath(0)), x0, y0, w, h); }

// The world the effect renders into and the world of its input, both holding
// the input, as the host allocates them.
struct Worlds {
  World input, output;
  Worlds(const Frame& f, bool deep, int extraRowBytes) {
    input.allocate(f.width, f.height, deep, extraRowBytes);
    output.allocate(f.width, f.height, deep, extraRowBytes);
    vphost::frameToWorld(f, input.def());
    vphost::frameToWorld(f, output.def());
  }
};

Frame toFrame(const World& w, int bits) {
  Frame f;
  vphost::worldToFrame(w.def(), f, bits);
  return f;
}

// Odd and tiny frames, in worlds whose rows carry padding. The tiny ones give
// blocks no larger than twice the margin: the walk has no tile and the
// effects leave the copied input.
TEST(TileEffectsInProcess, OddAndTinyFramesEqualTheExports) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{351, 223}, Size{20, 10}, Size{24, 24}, Size{1, 1}})
    for (const char* name : {"deblock_defaults", "deblock_set", "wavelet_set", "line_set"})
      for (const bool deep : {false, true}) {
        const Case& c = findCase(name);
        if (deep && !deepAware(c.effect)) continue;
        const Frame crop = cityCrop(s.w, s.h);
        vphost::AeOptions options;
        options.deep = deep;
        options.extraRowBytes = 24;
        EffectSession run(c.effect, {crop}, options, c.filter);
        ASSERT_TRUE(run.ok());
        Frame out;
        const std::string what = std::string(name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
        ASSERT_EQ(run.session().render(0, out, deep ? 16 : 8), 0) << what << run.session().message();
        expectSame(out, expected(ref, c, crop, deep, deep ? 16 : 8), what);
        if (s.w * s.h <= 200 && !deep && c.effect != Effect::kWavelet) expectSame(out, crop, what + " left as input");
      }
}

// The tiles start at the extent's top-left corner and stay inside the
// output world: an extent inside the world, one reaching past it, and one
// whose edges come in the other order.
TEST(TileEffectsInProcess, TilesFollowTheExtentInsideTheWorld) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame city = readFrame(cityPath(2));
  struct Extent {
    PF_Rect hint;  // top, left, bottom, right
    Region region;
  };
  const Extent extents[] = {
      {{30, 40, 130, 240}, {40, 30, 200, 100}},
      {{100, 200, 400, 500}, {200, 100, 152, 124}},
      {{130, 240, 30, 40}, {40, 30, 200, 100}},
      {{-20, -30, 60, 90}, {0, 0, 90, 60}},
  };
  for (const char* name : {"deblock_defaults", "wavelet_set", "line_set"})
    for (const Extent& x : extents)
      for (const bool deep : {false, true}) {
        const Case& c = findCase(name);
        if (deep && !deepAware(c.effect)) continue;
        vphost::AeOptions options;
        options.deep = deep;
        EffectSession run(c.effect, {city}, options, c.filter);
        ASSERT_TRUE(run.ok());
        Worlds got(city, deep, 8);
        got.output.def().extent_hint = x.hint;
        ASSERT_EQ(run.renderInto(got.output), 0) << name;
        Worlds want(city, deep, 0);
        applyReference(ref, c, want.input.def(), want.output.def(), x.region);
        const std::string what = std::string(name) + " extent at " + std::to_string(x.region.left) + "," +
                                 std::to_string(x.region.top);
        expectSame(toFrame(got.output, 16), toFrame(want.output, 16), what);
      }
}

// The wavelet's grid over a 200 x 100 extent at (40, 30): two tiles of
// 102 x 100 at (40, 30) and (142, 30), the second reaching 4 pixels past the
// extent; pixels outside the tiles keep the copied input.
TEST(TileEffectsInProcess, WaveletGridOfAnOffsetExtent) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame city = readFrame(cityPath(4));
  const Case& c = findCase("wavelet_set");
  EffectSession run(c.effect, {city}, {}, c.filter);
  ASSERT_TRUE(run.ok());
  Worlds got(city, false, 0);
  got.output.def().extent_hint = {30, 40, 130, 240};
  std::vector<std::pair<A_long, A_long>> reports;
  run.session().setProgress([&](A_long n, A_long total) { reports.emplace_back(n, total); });
  ASSERT_EQ(run.renderInto(got.output), 0);
  EXPECT_EQ(reports, (std::vector<std::pair<A_long, A_long>>{{0, 2}, {1, 2}}));
  const Frame out = toFrame(got.output, 8);
  size_t changedInside = 0;
  for (int y = 0; y < city.height; ++y)
    for (int x = 0; x < city.width; ++x) {
      const bool inTiles = x >= 40 && x < 244 && y >= 30 && y < 130;
      for (int k = 0; k < 4; ++k) {
        const bool same = out.rowPtr(y)[4 * x + k] == city.rowPtr(y)[4 * x + k];
        if (!inTiles) {
          ASSERT_TRUE(same) << x << "," << y;
        }
        changedInside += inTiles && !same;
      }
    }
  EXPECT_GT(changedInside, 1000u);
}

// A frame 490 rows high gets two rows of the wavelet's grid as well as two
// columns: 2 x 2 tiles of 52 x 246, reported 0, 1, 2, 3 of 4 after each, and
// every threshold and sharpening adjustment set apart from the others.
TEST(TileEffectsInProcess, WaveletGridOfTwoRowsWithEveryAdjustmentApart) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  // Columns 60..159 of city frames 0, 1 and 2 one below the other.
  const Frame city[3] = {readFrame(cityPath(0)), readFrame(cityPath(1)), readFrame(cityPath(2))};
  Frame tall;
  tall.resize(100, 490, 8);
  for (int y = 0; y < tall.height; ++y) {
    const Frame& from = city[y / city[0].height];
    const uint16_t* row = from.rowPtr(y % city[0].height);
    std::copy(row + 4 * 60, row + 4 * 160, tall.rowPtr(y));
  }
  const WaveletParams p{.noise = 4.5,
                        .thresholdAdj = {0.5, 1.5, 3},
                        .sharpAdj = {1.25, -0.75, 0.5},
                        .channelAdj = {0.75, 2, 3.5}};
  const Case c{"wavelet_apart", Effect::kWavelet,
               "ae-wavelet=noise_threshold=4.5:threshold_adj_r_4_5=0.5:threshold_adj_r_2_2=1.5:threshold_adj_r_1_0=3:"
               "sharp_adj_r_4_5=1.25:sharp_adj_r_2_2=-0.75:sharp_adj_r_1_0=0.5:r_threshold_adj=0.75:g_threshold_adj=2:"
               "b_threshold_adj=3.5",
               {}, p, {}};
  EffectSession run(c.effect, {tall}, {}, c.filter);
  ASSERT_TRUE(run.ok());
  Worlds got(tall, false, 0);
  std::vector<std::pair<A_long, A_long>> reports;
  run.session().setProgress([&](A_long n, A_long total) { reports.emplace_back(n, total); });
  ASSERT_EQ(run.renderInto(got.output), 0);
  EXPECT_EQ(reports, (std::vector<std::pair<A_long, A_long>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
  expectSame(toFrame(got.output, 8), expected(ref, c, tall, false, 8), c.name);
}

// Progress after each tile, and a cancel at a tile: the host's status, the
// tiles finished before it kept, the rest the copied input.
TEST(TileEffectsInProcess, CancelAtATileKeepsTheFinishedTiles) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame city = readFrame(cityPath(3));
  struct Expect {
    const char* name;
    int tiles;            // of the whole frame
    int firstReport;      // what the first report says
    int total;            // against which total
  };
  for (const Expect e : {Expect{"deblock_defaults", 4, 1, 5}, Expect{"wavelet_defaults", 2, 0, 2},
                         Expect{"line_defaults", 6, 1, 7}}) {
    const Case& c = findCase(e.name);
    for (int cancelAt = 1; cancelAt <= e.tiles; ++cancelAt) {
      EffectSession run(c.effect, {city}, {}, c.filter);
      ASSERT_TRUE(run.ok());
      std::atomic<bool> cancel{false};
      std::vector<std::pair<A_long, A_long>> reports;
      run.session().setCancel(&cancel);
      run.session().setProgress([&](A_long n, A_long total) {
        reports.emplace_back(n, total);
        if (static_cast<int>(reports.size()) == cancelAt) cancel = true;
      });
      Worlds got(city, false, 0);
      ASSERT_EQ(run.renderInto(got.output), PF_Interrupt_CANCEL) << e.name << " " << cancelAt;
      ASSERT_EQ(static_cast<int>(reports.size()), cancelAt);
      for (int i = 0; i < cancelAt; ++i) {
        EXPECT_EQ(reports[static_cast<size_t>(i)].first, e.firstReport + i);
        EXPECT_EQ(reports[static_cast<size_t>(i)].second, e.total);
      }
      Worlds want(city, false, 0);
      ASSERT_EQ(applyReference(ref, c, want.input.def(), want.output.def(), aetest::wholeWorld(want.output.def()),
                               cancelAt),
                cancelAt);
      expectSame(toFrame(got.output, 8), toFrame(want.output, 8),
                 std::string(e.name) + " cancelled at " + std::to_string(cancelAt));
      run.session().setCancel(nullptr);
    }
  }
}

// At reduced resolution every effect leaves the copied input; below high
// quality the deblock takes the coarsest shift step and the other two work
// as at high quality; no suppression leaves the input and reports nothing.
TEST(TileEffectsInProcess, ResolutionQualityAndNoSuppression) {
  TileEffectReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame city = cityCrop(200, 120, 30, 40);
  for (const char* name : {"deblock_defaults", "wavelet_set", "line_set"}) {
    const Case& c = findCase(name);
    vphost::AeOptions half;
    half.downsample = {1, 2};
    {
      EffectSession run(c.effect, {city}, half, c.filter);
      ASSERT_TRUE(run.ok());
      Frame out;
      ASSERT_EQ(run.session().render(0, out, 8), 0) << name;
      expectSame(out, city, std::string(name) + " at half resolution");
    }
    vphost::AeOptions draft;
    draft.quality = PF_Quality_LO;
    EffectSession run(c.effect, {city}, draft, c.filter);
    ASSERT_TRUE(run.ok());
    Frame out;
    ASSERT_EQ(run.session().render(0, out, 8), 0) << name;
    Case coarse = c;
    coarse.deblock.highQuality = false;
    const Frame want = expected(ref, coarse, city, false, 8);
    expectSame(out, want, std::string(name) + " below high quality");
    if (c.effect == Effect::kDeblock) {
      EXPECT_NE(want.rgba, expected(ref, c, city, false, 8).rgba);
    }
  }
  EffectSession run(Effect::kDeblock, {city}, {}, "ae-deblock=suppression=0");
  ASSERT_TRUE(run.ok());
  int reports = 0;
  run.session().setProgress([&](A_long, A_long) { ++reports; });
  Frame out;
  ASSERT_EQ(run.session().render(0, out, 8), 0);
  expectSame(out, city, "no suppression");
  EXPECT_EQ(reports, 0);
}

// A 16-bit world handed to the 8-bit-only deblock (a host that ignores its
// flags) keeps the host's copy of the input.
TEST(TileEffectsInProcess, DeblockLeavesADeepWorldAsTheCopiedInput) {
  const Frame city = cityCrop(120, 90);
  EffectSession run(Effect::kDeblock, {city}, {}, "ae-deblock");
  ASSERT_TRUE(run.ok());
  World output;
  output.allocate(city.width, city.height, true);
  ASSERT_EQ(run.renderInto(output), 0);
  World copy;
  copy.allocate(city.width, city.height, true);
  vphost::frameToWorld(city, copy.def());
  expectSame(toFrame(output, 16), toFrame(copy, 16), "deep world");
}

// The parameters as a stored project knows them.
TEST(TileEffectsInProcess, ParametersIdsDefaultsAndFlags) {
  struct Expect {
    Effect effect;
    A_long numParams;
    A_long outFlags;
  };
  for (const Expect e : {Expect{Effect::kDeblock, 7, 0x440}, Expect{Effect::kWavelet, 16, 0x2000040},
                         Expect{Effect::kLineAccent, 13, 0x2000040}}) {
    EffectSession run(e.effect, {cityCrop(16, 16)}, {});
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.session().numParams(), e.numParams);
    EXPECT_EQ(run.session().outFlags(), e.outFlags);
    A_long id = 0;
    for (const vphost::AeParam& p : run.session().params()) EXPECT_EQ(p.def.uu.id, ++id) << p.key;
  }
  EffectSession deblock(Effect::kDeblock, {cityCrop(16, 16)}, {});
  ASSERT_TRUE(deblock.ok());
  const auto& d = deblock.session().params();
  EXPECT_EQ(d[0].def.param_type, PF_Param_CHECKBOX);
  EXPECT_EQ(d[0].def.flags, 4);
  EXPECT_EQ(d[0].def.u.bd.value, 0);
  EXPECT_STREQ(d[0].def.u.bd.name, "Interlaced");
  EXPECT_EQ(d[1].def.u.fs_d.value, 0x4CCC);
  EXPECT_EQ(d[1].def.u.fs_d.valid_max, 0x10000);
  EXPECT_EQ(d[1].def.u.fs_d.precision, 1);
  EXPECT_EQ(d[1].def.u.fs_d.display_flags, 1);
  EXPECT_EQ(d[2].def.flags, 32);
  EXPECT_EQ(d[3].def.u.pd.value, 3);
  EXPECT_STREQ(d[3].def.u.pd.names, "4:4:4|4:2:2|4:1:1");
  EXPECT_EQ(d[4].def.flags, 5);
  EXPECT_EQ(d[4].def.u.bd.value, 1);
  EXPECT_STREQ(d[4].def.u.bd.name, "slow/best quality");
  EXPECT_EQ(d[5].def.param_type, PF_Param_GROUP_END);

  EffectSession wavelet(Effect::kWavelet, {cityCrop(16, 16)}, {});
  ASSERT_TRUE(wavelet.ok());
  const auto& w = wavelet.session().params();
  EXPECT_EQ(w[0].def.u.fs_d.value, 2 << 16);
  EXPECT_EQ(w[3].def.u.fs_d.value, 0xE666);
  EXPECT_EQ(w[8].def.u.fs_d.valid_min, -(2 << 16));
  EXPECT_EQ(w[14].def.param_type, PF_Param_GROUP_END);

  EffectSession line(Effect::kLineAccent, {cityCrop(16, 16)}, {});
  ASSERT_TRUE(line.ok());
  const auto& l = line.session().params();
  EXPECT_EQ(l[0].def.u.fs_d.value, 0x14000);
  EXPECT_EQ(l[1].def.u.fs_d.precision, 1);
  EXPECT_STREQ(l[10].def.u.pd.names, "Final RGB|Processed YC|Original YC");
  EXPECT_EQ(l[10].def.u.pd.value, 1);
  EXPECT_EQ(l[11].def.param_type, PF_Param_GROUP_END);

  // Every slider of the two: default, range and decimals, no flags.
  struct Slider {
    const std::vector<vphost::AeParam>& params;
    int index;  // in the list after the input layer (id - 1)
    e2e::StoredSlider stored;
  };
  const e2e::StoredSlider adjust{1, 0.25, 4};
  const Slider sliders[] = {
      {w, 0, {2, 0, 20}}, {w, 1, {1, 0.25, 4}}, {w, 3, {0xE666 / 65536.0, 0, 1}}, {w, 4, {0.5, 0, 1}},
      {w, 5, adjust}, {w, 6, adjust}, {w, 7, adjust}, {w, 8, {0, -2, 2}}, {w, 9, {0, -2, 2}}, {w, 10, {0, -2, 2}},
      {w, 11, adjust}, {w, 12, adjust}, {w, 13, adjust},
      {l, 0, {1.25, 0.5, 4}}, {l, 1, {1, 0, 1, 1}}, {l, 2, {1.25, 0.5, 8}}, {l, 3, {1, 0, 20}}, {l, 5, {0, 0, 1, 1}},
      {l, 6, {0, 0, 1, 1}}, {l, 7, {2, 1, 4}}, {l, 8, {1, 0.5, 8}}, {l, 9, {1, 0, 20}},
  };
  for (const Slider& s : sliders) {
    const vphost::AeParam& p = s.params[static_cast<size_t>(s.index)];
    e2e::expectSlider(p, s.stored, p.key);
    EXPECT_EQ(p.def.flags, 0) << p.key;
  }
}

// Each effect's description, by Effect.
const char* const kDescriptions[] = {
    "Remove compression artifacts\n\nRemove blocks and frings caused by block-based video compression.",
    "Wavelet Filter\n\nWavelet filter for video denoising, feature preserving smoothing, and edge equalization.",
    "Revuvad, Edad Evezav\n\nSharpen video, accentuate lines, and suppress jagged edges"};

// A host without a suite an effect asks for: the thrown status is returned,
// never let out as an exception.
TEST(TileEffectsInProcess, AMissingSuiteIsReturnedAsAStatus) {
  const Frame city = cityCrop(64, 48);
  for (const Effect e : {Effect::kDeblock, Effect::kWavelet, Effect::kLineAccent}) {
    vphost::AeOptions noAnsi;
    noAnsi.withheldSuites = {"PF ANSI Suite"};
    EffectSession run(e, {city}, noAnsi);
    ASSERT_TRUE(run.ok());
    char text[] = "general";
    EXPECT_EQ(run.session().send(PF_Cmd_COMPLETELY_GENERAL, nullptr, text), 516) << moduleName(e);
    std::string about;
    EXPECT_EQ(run.session().about(about), e == Effect::kDeblock ? 516 : 0) << moduleName(e);
  }
  // Without the handle suite there is no library handle: set-up answers the
  // suite's 516, and a render the effect's description with 9001.
  for (const Effect e : {Effect::kDeblock, Effect::kWavelet, Effect::kLineAccent}) {
    vphost::AeOptions noHandles;
    noHandles.withheldSuites = {"PF Handle Suite"};
    vphost::MemorySource source({city});
    vphost::AeEffect effect;
    std::string error;
    ASSERT_TRUE(effect.load(std::string(VP_PLUGIN_DIR) + "/" + moduleName(e) + ".so", error)) << error;
    vphost::AeSession session(effect, source, noHandles);
    EXPECT_EQ(session.globalSetup(), 516) << moduleName(e);
    ASSERT_EQ(session.paramsSetup(), 0);
    Frame out;
    EXPECT_EQ(session.render(0, out, 8), 9001) << moduleName(e);
    EXPECT_EQ(session.message(), kDescriptions[static_cast<int>(e)]);
    EXPECT_EQ(session.globalSetdown(), 0) << moduleName(e);
  }
}

// No core library beside the plug-in: set-up answers 9900 and keeps global
// data that holds no library. A render then fails at the filter's lookup, the
// deblocking effect with its own text for it, the others with their
// description (as without any global data, above).
TEST(TileEffectsInProcess, ALibraryThatDidNotOpenGives9001AtTheLookup) {
  const Frame city = cityCrop(64, 48);
  struct Case {
    Effect effect;
    const char* text;
  };
  const Case cases[] = {{Effect::kDeblock, "Cannot get lib function kxDeJpeg"},
                        {Effect::kWavelet, kDescriptions[static_cast<int>(Effect::kWavelet)]},
                        {Effect::kLineAccent, kDescriptions[static_cast<int>(Effect::kLineAccent)]}};
  for (const Case& c : cases) {
    vptest::TempDir plugins;
    e2e::stagePlugin(plugins, moduleName(c.effect), "");
    vphost::MemorySource source({city});
    vphost::AeEffect effect;
    std::string error;
    ASSERT_TRUE(effect.load(plugins.file(std::string(moduleName(c.effect)) + ".so"), error)) << error;
    vphost::AeSession session(effect, source, {});
    EXPECT_EQ(session.globalSetup(), 9900) << moduleName(c.effect);
    ASSERT_NE(session.inData().global_data, nullptr) << moduleName(c.effect);
    ASSERT_EQ(session.paramsSetup(), 0);
    Frame out;
    EXPECT_EQ(session.render(0, out, 8), 9001) << moduleName(c.effect);
    EXPECT_EQ(session.message(), c.text) << moduleName(c.effect);
    EXPECT_EQ(session.globalSetdown(), 0) << moduleName(c.effect);
  }
}

// The line accent needs the edge sharpener in the library although it never
// calls it: a library with the wavelet sharpener alone is refused before
// any call.
TEST(TileEffectsInProcess, LineAccentRefusesALibraryWithoutTheEdgeSharpener) {
  vptest::TempDir plugins;
  e2e::stagePlugin(plugins, "ae-line-accent", VP_STUB_SHARPEN_CORE);
  void* stub = ::dlopen(plugins.file("libvidproc.so.2.3").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(stub, nullptr) << ::dlerror();
  const int* calls = static_cast<const int*>(::dlsym(stub, "stubCalls"));
  ASSERT_NE(calls, nullptr);
  {
    const Frame city = cityCrop(64, 48);
    EffectSession run(Effect::kLineAccent, {city}, {}, "", plugins.path());
    ASSERT_TRUE(run.ok());
    Frame out;
    EXPECT_EQ(run.session().render(0, out, 8), 9001);
    EXPECT_EQ(run.session().message(), "Revuvad, Edad Evezav\n\nSharpen video, accentuate lines, and suppress jagged edges");
    EXPECT_EQ(*calls, 0);
  }
  ::dlclose(stub);
}

}  // namespace
