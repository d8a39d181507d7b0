// The three multi-frame effects as a user runs them: vphost (or the host
// library in this process) loads each plug-in with the dynamic loader, the
// plug-in checks the neighbouring frames of its layer out of the host and
// calls the core library tile by tile, and every output pixel equals the
// core library's export called directly over the same windows, tiles and
// values (ae_multiframe_reference.h).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ae_multiframe_reference.h"
#include "ae_session.h"
#include "ae_vphost_runs.h"
#include "city_frames.h"
#include "plugin_folder.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "world.h"

namespace {

using aetest::ClipWorlds;
using aetest::CleanSettingsRef;
using aetest::DenoiseEnhanceSettingsRef;
using aetest::kFrameTime;
using aetest::RegionRef;
using vphost::AeOptions;
using vphost::AeSession;
using vphost::Frame;
using vphost::World;

using e2e::cityPath;
using e2e::expectSame;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::readFrame;

constexpr const char* kDenoiseEnhance = "ae-denoise-enhance";
constexpr const char* kCleanYc = "ae-clean-yc";
constexpr const char* kCleanRgb = "ae-clean-rgb";

constexpr const char* kDenoiseEnhanceDescription =
    "Revuruz & Erezeza*\n\nNoise Reduction and Details Enhancement. Requires smooth motion in video.";
constexpr const char* kCleanYcDescription =
    "Clean (YC)*\n\nClean up noise and enhance Luma(Y) and Color(CbCr) details";
constexpr const char* kCleanRgbDescription =
    "Clean (RGB)*\n\nClean up noise(in RGB). May be used to produce flat-looking effect.";
constexpr const char* kFirstFilter =
    "This filter has to be the first filter to apply\nin a layer. If you have other filters before it, please use "
    "pre-compose.\n\nSee Nuvra Enhance User's Guide for more information";

const vptest::LoadedLibrary& core() {
  static const vptest::LoadedLibrary lib;
  return lib;
}

const std::vector<Frame>& cityClip() {
  static const std::vector<Frame> frames = [] {
    std::vector<Frame> f;
    for (int i = 0; i < kCityCount; ++i) f.push_back(readFrame(cityPath(i)));
    return f;
  }();
  return frames;
}

// The top-left w x h of every frame.
std::vector<Frame> cropped(const std::vector<Frame>& frames, int w, int h) {
  std::vector<Frame> out;
  for (const Frame& f : frames) out.push_back(e2e::crop(f, 0, 0, w, h));
  return out;
}

enum class Kind { kDenoiseEnhance, kClean };

// What an effect makes of the frame at host time t, as a frame of `bits`.
struct Expectation {
  Kind kind = Kind::kClean;
  CleanSettingsRef clean;
  DenoiseEnhanceSettingsRef de;
  RegionRef region;
  int64_t step = kFrameTime;
};

// The expected output world: the input at t, filtered over the region.
std::unique_ptr<World> expectedWorld(const Expectation& e, const ClipWorlds& clip, int64_t t) {
  auto out = std::make_unique<World>();
  const PF_LayerDef& in = clip.at(t);
  out->allocate(in.width, in.height, (in.world_flags & PF_WorldFlag_DEEP) != 0);
  EXPECT_EQ(vphost::copyWorld(in, out->def(), nullptr, nullptr), 0);
  if (e.kind == Kind::kClean)
    aetest::cleanReference(core(), clip, t, out->def(), e.clean, e.region);
  else
    aetest::denoiseEnhanceReference(core(), clip, t, out->def(), e.de, e.region, e.step);
  return out;
}

Frame asFrame(const PF_LayerDef& w, int bits) {
  Frame f;
  vphost::worldToFrame(w, f, bits);
  return f;
}

// ---------------------------------------------------------------- vphost

struct VphostCase {
  const char* name;
  const char* filter;
  Expectation expect;
};

CleanSettingsRef yc(int useFrames, int iterations, bool despeckle, int preview) {
  CleanSettingsRef s;
  s.useFrames = useFrames;
  s.iterations = iterations;
  s.despeckle = despeckle;
  s.preview = preview;
  return s;
}

CleanSettingsRef rgb(double threshold, double radius, int useFrames, double g, double b, bool despeckle) {
  CleanSettingsRef s = CleanSettingsRef::rgb();
  s.threshold = threshold;
  s.radius = radius;
  s.useFrames = useFrames;
  s.adjust1 = g;
  s.adjust2 = b;
  s.despeckle = despeckle;
  return s;
}

DenoiseEnhanceSettingsRef de(double threshold, double sharpness, double strength, double balance, double weight,
                             double chroma) {
  return {threshold, sharpness, strength, balance, weight, chroma};
}

Expectation cleanCase(CleanSettingsRef s) {
  Expectation e;
  e.clean = s;
  return e;
}
Expectation deCase(DenoiseEnhanceSettingsRef s) {
  Expectation e;
  e.kind = Kind::kDenoiseEnhance;
  e.de = s;
  return e;
}

const VphostCase kVphostCases[] = {
    {"de_defaults", kDenoiseEnhance, deCase({})},
    {"de_set", "ae-denoise-enhance=threshold=10:sharpness=2.5:filtering_strength=3.5:original_pixel_weight=0.2:"
               "c_channel_weight=0.5:spatial_temporal_balance=0.9",
     deCase(de(10, 2.5, 3.5, 0.9, 0.2, 0.5))},
    {"de_balance_0_04", "ae-denoise-enhance=spatial_temporal_balance=0.04", deCase(de(6, 1.5, 2, 0.04, 0.08, 1))},
    {"de_balance_0_05", "ae-denoise-enhance=spatial_temporal_balance=0.05", deCase(de(6, 1.5, 2, 0.05, 0.08, 1))},
    {"yc_defaults", kCleanYc, cleanCase(yc(3, 1, false, 1))},
    {"yc_five_frames", "ae-clean-yc=use_frames=5_frames:iterations=3:de_speckles=1:threshold=7.5:c_radius_adj=0.5",
     cleanCase([] {
       CleanSettingsRef s = yc(4, 3, true, 1);
       s.threshold = 7.5;
       s.adjust2 = 0.5;
       return s;
     }())},
    {"yc_processed", "ae-clean-yc=preview_mode=processed_yc:use_frames=2", cleanCase(yc(2, 1, false, 2))},
    {"yc_original", "ae-clean-yc=preview_mode=original_yc:de_speckles=1", cleanCase(yc(3, 1, true, 3))},
    {"rgb_defaults", kCleanRgb, cleanCase(CleanSettingsRef::rgb())},
    {"rgb_set", "ae-clean-rgb=threshold=0.5:radius=1.75:use_frames=4:g_ch_threshold_adj=0.25:b_ch_threshold_adj=3:"
                "de_speckles=on:iterations=5",
     cleanCase([] {
       CleanSettingsRef s = rgb(0.5, 1.75, 4, 0.25, 3, true);
       s.iterations = 4;
       return s;
     }())},
};

class MultiFrameEffectsThroughVphost : public ::testing::TestWithParam<std::tuple<VphostCase, int>> {};

TEST_P(MultiFrameEffectsThroughVphost, EqualTheExportsOnTheCityFrames) {
  const auto& [c, bits] = GetParam();
  ASSERT_TRUE(core().loaded()) << core().error();
  vptest::TempDir dir;
  const vptest::ProgramResult r = vptest::runProgram(
      {VP_VPHOST, "-start_number", std::to_string(kCityFirst), "-i", vptest::dataPath("city_%03d.png"), "-vf",
       c.filter, "-pix_fmt", bits == 16 ? "rgba64" : "rgba", dir.file("out_%03d.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress bar";
  // Only the cleaners are deep-colour aware; the nine-frame filter is given
  // 8-bit worlds whatever the output's depth.
  const ClipWorlds clip(cityClip(), bits == 16 && c.expect.kind == Kind::kClean);
  for (int i = 0; i < kCityCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "out_%03d.png", i + 1);
    const std::unique_ptr<World> want = expectedWorld(c.expect, clip, i * kFrameTime);
    const Frame got = readFrame(dir.file(name));
    expectSame(got, asFrame(want->def(), bits), std::string(c.name) + " " + name);
    EXPECT_NE(got.rgba, asFrame(clip.frame(i), bits).rgba) << c.name << " " << name << " left the input as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, MultiFrameEffectsThroughVphost,
                         ::testing::Combine(::testing::ValuesIn(kVphostCases), ::testing::Values(8, 16)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(MultiFrameEffectsThroughVphost, HelpShowsEachEffectsDescriptionAndKeys) {
  struct Help {
    const char* plugin;
    const char* description;
    std::vector<std::string> lines;
  };
  const Help helps[] = {
      {kDenoiseEnhance,
       kDenoiseEnhanceDescription,
       {"threshold ", "sharpness ", "[ADVANCED] id 3", "filtering_strength ", "spatial_temporal_balance ",
        "original_pixel_weight ", "c_channel_weight "}},
      {kCleanYc,
       kCleanYcDescription,
       {"threshold ", "radius ", "use_frames ", "iterations ", "de_speckles ", "c_threshold_adj ", "c_radius_adj ",
        "preview_mode "}},
      {kCleanRgb,
       kCleanRgbDescription,
       {"threshold ", "radius ", "use_frames ", "iterations ", "de_speckles ", "g_ch_threshold_adj ",
        "b_ch_threshold_adj "}},
  };
  for (const Help& h : helps) {
    const vptest::ProgramResult r = vptest::runProgram({VP_VPHOST, "-h", std::string("plugin=") + h.plugin});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string description = h.description;
    EXPECT_NE(r.out.find(description.substr(0, description.find('\n'))), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(description.substr(description.rfind('\n') + 1)), std::string::npos) << r.out;
    for (const std::string& l : h.lines) EXPECT_NE(r.out.find("  " + l), std::string::npos) << h.plugin << ": " << l;
  }
  // "Iterations" of "Clean (RGB)*" keeps the id of "Use frames".
  const vptest::ProgramResult r = vptest::runProgram({VP_VPHOST, "-h", "plugin=ae-clean-rgb"});
  const size_t useFrames = r.out.find("use_frames"), iterations = r.out.find("iterations");
  ASSERT_NE(iterations, std::string::npos);
  EXPECT_NE(r.out.substr(useFrames, r.out.find('\n', useFrames) - useFrames).find("id 4 "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.substr(iterations, r.out.find('\n', iterations) - iterations).find("id 4 "), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("id 5 "), std::string::npos) << r.out;
}

// ------------------------------------------------------ in this process

// The host's check-out, with the frame at one time replaced by a world of
// another size or row pitch (what an effect before this one on the layer
// makes of it), holding the same pixels where the two overlap.
struct CheckoutSwap {
  static inline PF_Err (*hostCheckout)(PF_ProgPtr, A_long, A_long, A_long, uint32_t, PF_ParamDef*) = nullptr;
  static inline PF_Err (*hostCheckin)(PF_ProgPtr, PF_ParamDef*) = nullptr;
  static inline A_long time = -1;
  static inline int dw = 0, dh = 0, extraRowBytes = 0;
  static inline std::vector<std::pair<std::unique_ptr<World>, PF_LayerDef>> swapped;

  static void install(AeSession& s, A_long at, int widthChange, int heightChange, int extraBytes) {
    hostCheckout = s.inData().inter.checkout_param;
    hostCheckin = s.inData().inter.checkin_param;
    s.inData().inter.checkout_param = checkout;
    s.inData().inter.checkin_param = checkin;
    time = at;
    dw = widthChange;
    dh = heightChange;
    extraRowBytes = extraBytes;
  }
  static PF_Err checkout(PF_ProgPtr ref, A_long index, A_long t, A_long step, uint32_t scale, PF_ParamDef* p) {
    const PF_Err err = hostCheckout(ref, index, t, step, scale, p);
    if (err != PF_Err_NONE || t != time) return err;
    const PF_LayerDef original = p->u.ld;
    auto w = std::make_unique<World>();
    w->allocate(original.width + dw, original.height + dh, (original.world_flags & PF_WorldFlag_DEEP) != 0,
                extraRowBytes);
    const PF_Rect common{0, 0, static_cast<A_short>(std::min<int>(original.height, w->def().height)),
                         static_cast<A_short>(std::min<int>(original.width, w->def().width))};
    EXPECT_EQ(vphost::copyWorld(original, w->def(), &common, &common), 0);
    p->u.ld = w->def();
    swapped.emplace_back(std::move(w), original);
    return PF_Err_NONE;
  }
  static PF_Err checkin(PF_ProgPtr ref, PF_ParamDef* p) {
    for (auto it = swapped.begin(); it != swapped.end(); ++it)
      if (it->first->def().data == p->u.ld.data) {
        p->u.ld = it->second;
        swapped.erase(it);
        break;
      }
    return hostCheckin(ref, p);
  }
};

// The host's check-out and check-in with every check-out written down (the
// time and the time step the effect asked for), and check-ins that answer a
// status of the test's choice once the host has taken the frame back.
struct CheckoutLog {
  struct Call {
    A_long time, step;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& c, std::ostream* os) { *os << "(" << c.time << ", step " << c.step << ")"; }
  };
  static inline PF_Err (*hostCheckout)(PF_ProgPtr, A_long, A_long, A_long, uint32_t, PF_ParamDef*) = nullptr;
  static inline PF_Err (*hostCheckin)(PF_ProgPtr, PF_ParamDef*) = nullptr;
  static inline std::vector<Call> calls;
  static inline PF_Err checkinAnswer = PF_Err_NONE;

  static void install(AeSession& s, PF_Err checkinStatus = PF_Err_NONE) {
    hostCheckout = s.inData().inter.checkout_param;
    hostCheckin = s.inData().inter.checkin_param;
    s.inData().inter.checkout_param = checkout;
    s.inData().inter.checkin_param = checkin;
    calls.clear();
    checkinAnswer = checkinStatus;
  }
  static PF_Err checkout(PF_ProgPtr ref, A_long index, A_long t, A_long step, uint32_t scale, PF_ParamDef* p) {
    calls.push_back({t, step});
    return hostCheckout(ref, index, t, step, scale, p);
  }
  static PF_Err checkin(PF_ProgPtr ref, PF_ParamDef* p) {
    const PF_Err err = hostCheckin(ref, p);
    return err != PF_Err_NONE ? err : checkinAnswer;
  }
};

// One effect in a host session of this process over a clip in memory.
class Harness {
 public:
  Harness(const char* plugin, std::vector<Frame> frames, AeOptions o = {}, const char* coreFile = nullptr)
      : source_(std::move(frames)) {
    std::string path = std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so";
    if (coreFile != nullptr) {
      dir_ = std::make_unique<vptest::TempDir>();
      e2e::stagePlugin(*dir_, plugin, coreFile);
      path = dir_->file(std::string(plugin) + ".so");
    }
    std::string error;
    EXPECT_TRUE(effect_.load(path, error)) << error;
    session_ = std::make_unique<AeSession>(effect_, source_, o);
    EXPECT_EQ(session_->globalSetup(), 0) << session_->message();
    EXPECT_EQ(session_->paramsSetup(), 0);
  }
  AeSession& session() { return *session_; }
  void set(const std::string& key, const std::string& value) {
    std::string error;
    EXPECT_TRUE(session_->setParam(key, value, error)) << error;
  }
  // Renders output frame n into `out` (allocated at the layer's size unless
  // the caller did), the world left as the effect left it.
  PF_Err renderInto(int n, World& out) {
    if (out.def().data == nullptr)
      out.allocate(session_->inData().width, session_->inData().height, session_->deep(), 8);
    session_->inData().current_time = session_->frameTime(n);
    return session_->send(PF_Cmd_RENDER, &out.def());
  }

 private:
  std::unique_ptr<vptest::TempDir> dir_;
  vphost::MemorySource source_;
  vphost::AeEffect effect_;
  std::unique_ptr<AeSession> session_;
};

void setCleanParams(Harness& h, const CleanSettingsRef& s) {
  h.set("use_frames", std::to_string(s.useFrames));
  h.set("iterations", std::to_string(s.iterations));
  if (!s.yc) return;
  h.set("preview_mode", std::to_string(s.preview));
}

// Renders output frame n of the effect and compares it with the reference at
// host time t over the clip the host holds.
void expectRender(Harness& h, int n, const Expectation& e, const ClipWorlds& clip, int64_t t, const std::string& what,
                  PF_Rect* extent = nullptr) {
  World out;
  out.allocate(h.session().inData().width, h.session().inData().height, h.session().deep(), 8);
  if (extent != nullptr) out.def().extent_hint = *extent;
  ASSERT_EQ(h.renderInto(n, out), 0) << what << ": " << h.session().message();
  EXPECT_EQ(h.session().checkedOut(), 0) << what;
  const std::unique_ptr<World> want = expectedWorld(e, clip, t);
  const int bits = h.session().deep() ? 16 : 8;
  expectSame(asFrame(out.def(), bits), asFrame(want->def(), bits), what);
}

struct EffectUnderTest {
  const char* plugin;
  Expectation expect;
  bool deepAware;
};

const EffectUnderTest kEffects[] = {
    {kDenoiseEnhance, deCase({}), false},
    {kCleanYc, cleanCase(yc(4, 1, false, 1)), true},
    {kCleanRgb, cleanCase([] {
       CleanSettingsRef s = CleanSettingsRef::rgb();
       s.useFrames = 4;
       return s;
     }()),
     true},
};

void setUp(Harness& h, const EffectUnderTest& e) {
  if (e.expect.kind == Kind::kClean) setCleanParams(h, e.expect.clean);
}

// The parameters as a stored project knows them: ids ("Use frames" and
// "Iterations" of "Clean (RGB)*" share 4), defaults, ranges, decimals,
// choices and flags; and each effect's count and out flags.
TEST(MultiFrameEffectsInProcess, ParametersAsAProjectStoresThem) {
  struct Param {
    int index;  // in the list after the input layer
    A_long id;
    PF_ParamType type;
    double value;  // a slider's default, a popup's choice from 1, a check box's 0 or 1
    double min, max;
    int precision;
    A_long flags;
    const char* names;  // a popup's choices, a check box's label
  };
  constexpr PF_ParamType kSlider = PF_Param_FIX_SLIDER, kPopup = PF_Param_POPUP, kBox = PF_Param_CHECKBOX,
                         kGroup = PF_Param_GROUP_START;
  // A cleaner's parameters: its sliders after "Threshold" show `decimals`,
  // "Iterations" has the id `iterationsId`, the two adjustments default to
  // `adjust`; `more` follow them.
  auto cleaner = [&](int decimals, A_long iterationsId, double adjust, std::vector<Param> more) {
    std::vector<Param> params{{0, 1, kSlider, 4, 0.5, 30, 1, 0, nullptr},
                              {1, 2, kGroup, 0, 0, 0, 0, 32, nullptr},
                              {2, 3, kSlider, 2.5, 0.5, 4, decimals, 0, nullptr},
                              {3, 4, kPopup, 3, 0, 0, 0, 0, "1 frame|2 frames|3 frames|5 frames"},
                              {4, iterationsId, kPopup, 1, 0, 0, 0, 0, "1|2|3|5"},
                              {5, 6, kBox, 0, 0, 0, 0, 4, "Enabled"},
                              {6, 7, kSlider, adjust, 0.25, 4, decimals, 0, nullptr},
                              {7, 8, kSlider, adjust, 0.25, 4, decimals, 0, nullptr}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
  };
  struct Effect {
    const char* plugin;
    A_long numParams, outFlags;
    std::vector<Param> params;
  };
  const Effect effects[] = {
      {kDenoiseEnhance, 9, 0x42,
       {{0, 1, kSlider, 6, 0.5, 20, 2, 0, nullptr},
        {1, 2, kSlider, 1.5, 1, 5, 2, 0, nullptr},
        {2, 3, kGroup, 0, 0, 0, 0, 32, nullptr},
        {3, 4, kSlider, 2, 1, 4, 0, 0, nullptr},
        {4, 5, kSlider, 0.625, 0, 1, 2, 0, nullptr},
        {5, 6, kSlider, 0x147A / 65536.0, 0x28F / 65536.0, 1, 2, 0, nullptr},
        {6, 7, kSlider, 1, 0, 4, 2, 0, nullptr}}},
      {kCleanYc, 11, 0x2000042,
       cleaner(1, 5, 1.5, {{8, 9, kPopup, 1, 0, 0, 0, 0, "Final RGB|Processed YC|Original YC"}})},
      {kCleanRgb, 10, 0x2000052, cleaner(2, 4, 1, {})},
  };
  for (const Effect& e : effects) {
    Harness h(e.plugin, cropped(cityClip(), 16, 16));
    const std::vector<vphost::AeParam>& list = h.session().params();
    EXPECT_EQ(h.session().numParams(), e.numParams) << e.plugin;
    EXPECT_EQ(h.session().outFlags(), e.outFlags) << e.plugin;
    ASSERT_EQ(static_cast<A_long>(list.size()), e.numParams - 1) << e.plugin;
    EXPECT_EQ(list.back().def.param_type, PF_Param_GROUP_END) << e.plugin;
    for (const Param& p : e.params) {
      const PF_ParamDef& d = list[static_cast<size_t>(p.index)].def;
      const std::string what = std::string(e.plugin) + " " + list[static_cast<size_t>(p.index)].key;
      EXPECT_EQ(d.uu.id, p.id) << what;
      ASSERT_EQ(d.param_type, p.type) << what;
      EXPECT_EQ(d.flags, p.flags) << what;
      if (p.type == kSlider) {
        e2e::expectSlider(list[static_cast<size_t>(p.index)], {p.value, p.min, p.max, p.precision}, what);
      } else if (p.type == kPopup) {
        EXPECT_EQ(d.u.pd.dephault, p.value) << what;
        EXPECT_STREQ(d.u.pd.names, p.names) << what;
      } else if (p.type == kBox) {
        EXPECT_EQ(d.u.bd.dephault, p.value) << what;
        EXPECT_STREQ(d.u.bd.name, p.names) << what;
      }
    }
  }
}

TEST(MultiFrameEffectsInProcess, OddAndTinyFramesEqualTheExports) {
  ASSERT_TRUE(core().loaded());
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{351, 223}, Size{20, 10}, Size{13, 13}})
    for (const EffectUnderTest& e : kEffects)
      for (const bool deep : {false, true}) {
        if (deep && !e.deepAware) continue;
        AeOptions o;
        o.deep = deep;
        o.extraRowBytes = 24;
        const std::vector<Frame> frames = cropped(cityClip(), size.w, size.h);
        Harness h(e.plugin, frames, o);
        setUp(h, e);
        const ClipWorlds clip(frames, deep);
        for (const int n : {0, 1, 4, 7, 8})
          expectRender(h, n, e.expect, clip, n * kFrameTime,
                       std::string(e.plugin) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + " frame " +
                           std::to_string(n) + (deep ? " deep" : ""));
      }
}

TEST(MultiFrameEffectsInProcess, ExtentsOfTwelvePixelsOrLessLeaveTheInput) {
  for (const char* plugin : {kCleanYc, kCleanRgb})
    for (const int side : {1, 6, 12}) {
      const std::vector<Frame> frames = cropped(cityClip(), side, 40);
      Harness h(plugin, frames);
      World out;
      ASSERT_EQ(h.renderInto(4, out), 0);
      expectSame(asFrame(out.def(), 8), frames[4], std::string(plugin) + " " + std::to_string(side));
      EXPECT_EQ(h.session().checkedOut(), 0);
    }
}

TEST(MultiFrameEffectsInProcess, TilesStartAtTheExtentAndStayInsideTheWorld) {
  ASSERT_TRUE(core().loaded());
  struct Case {
    const char* what;
    PF_Rect extent;  // top, left, bottom, right
    RegionRef region;
  };
  const Case cases[] = {
      {"inner", {10, 20, 200, 300}, {20, 10, 280, 190}},
      {"corners swapped", {200, 300, 10, 20}, {20, 10, 280, 190}},
      {"past the world", {-30, 100, 900, 800}, {100, 0, 252, 224}},
      {"narrow", {0, 40, 224, 141}, {40, 0, 101, 224}},
  };
  for (const EffectUnderTest& e : kEffects) {
    Harness h(e.plugin, cityClip());
    setUp(h, e);
    const ClipWorlds clip(cityClip(), false);
    for (const Case& c : cases) {
      Expectation x = e.expect;
      x.region = c.region;
      PF_Rect extent = c.extent;
      for (const int n : {1, 4})
        expectRender(h, n, x, clip, n * kFrameTime, std::string(e.plugin) + " " + c.what, &extent);
    }
  }
}

TEST(MultiFrameEffectsInProcess, WindowsAtTheClipsEndsAndAtLowQuality) {
  ASSERT_TRUE(core().loaded());
  // One-frame and two-frame clips: every window is cut to them.
  for (const int frames : {1, 2})
    for (const EffectUnderTest& e : kEffects) {
      const std::vector<Frame> clipFrames(cityClip().begin() + 3, cityClip().begin() + 3 + frames);
      Harness h(e.plugin, clipFrames);
      setUp(h, e);
      const ClipWorlds clip(clipFrames, false);
      for (int n = 0; n < frames; ++n)
        expectRender(h, n, e.expect, clip, n * kFrameTime,
                     std::string(e.plugin) + " clip of " + std::to_string(frames) + " frame " + std::to_string(n));
    }
  // Low quality: the cleaners clean the current frame alone; the nine-frame
  // filter leaves the input.
  for (const EffectUnderTest& e : kEffects) {
    AeOptions o;
    o.quality = PF_Quality_LO;
    Harness h(e.plugin, cityClip(), o);
    setUp(h, e);
    const ClipWorlds clip(cityClip(), false);
    for (const int n : {0, 4, 8}) {
      if (e.expect.kind == Kind::kClean) {
        Expectation x = e.expect;
        x.clean.highQuality = false;
        expectRender(h, n, x, clip, n * kFrameTime, std::string(e.plugin) + " low quality");
      } else {
        World out;
        ASSERT_EQ(h.renderInto(n, out), 0);
        expectSame(asFrame(out.def(), 8), cityClip()[static_cast<size_t>(n)], "low quality");
      }
    }
  }
}

// At a reduced resolution every effect leaves the copied input and fetches
// no neighbour.
TEST(MultiFrameEffectsInProcess, AReducedResolutionLeavesTheInput) {
  for (const EffectUnderTest& e : kEffects) {
    AeOptions o;
    o.downsample = {1, 2};
    Harness h(e.plugin, cityClip(), o);
    setUp(h, e);
    CheckoutLog::install(h.session());
    World out;
    ASSERT_EQ(h.renderInto(4, out), 0) << e.plugin;
    expectSame(asFrame(out.def(), 8), cityClip()[4], std::string(e.plugin) + " downsampled");
    EXPECT_TRUE(CheckoutLog::calls.empty()) << e.plugin;
  }
}

TEST(MultiFrameEffectsInProcess, TheFrameStepComesFromTheFootageRate) {
  ASSERT_TRUE(core().loaded());
  // Thirteen frames of 25 frames/s footage in a composition of 30: a
  // composition frame lasts 833 units, a footage frame 1000. In After
  // Effects the neighbours are footage frames apart; another host knows
  // only the composition's step.
  std::vector<Frame> frames;
  for (int i = 0; i < 13; ++i) frames.push_back(cityClip()[static_cast<size_t>(i % kCityCount)]);
  const ClipWorlds clip(frames, false);
  Frame afterEffects, other;
  for (const bool inAe : {true, false}) {
    AeOptions o;
    o.frameRate = 25;
    o.outputRate = 30;
    o.host = inAe ? vphost::AeHostKind::kAfterEffects : vphost::AeHostKind::kOther;
    Harness h(kDenoiseEnhance, frames, o);
    ASSERT_EQ(h.session().inData().time_step, 833);
    for (const int n : {4, 6, 9}) {
      Expectation e = deCase({});
      e.step = inAe ? 1000 : 833;
      expectRender(h, n, e, clip, n * 833, std::string(inAe ? "AE" : "other host") + " frame " + std::to_string(n));
      EXPECT_EQ(aetest::denoiseEnhanceSpatialRef(e.de, n * 833, 13, e.step), inAe ? n == 4 : false) << n;
    }
    for (const int n : {6}) {
      World out;
      ASSERT_EQ(h.renderInto(n, out), 0);
      (inAe ? afterEffects : other) = asFrame(out.def(), 8);
    }
  }
  EXPECT_NE(afterEffects.rgba, other.rgba) << "the step changes which neighbours are used";
}

// Footage at 25 frames/s in a composition of 30 (time_step 833, a footage
// frame 1000 units), frame 6 at 4998: in After Effects the neighbours are
// footage frames apart. The nine-frame filter asks the host for them with
// the host's own time step, the cleaners with their footage step.
TEST(MultiFrameEffectsInProcess, NeighboursAreCheckedOutAtFootageTimesWithEachEffectsTimeStep) {
  std::vector<Frame> frames;
  for (int i = 0; i < 13; ++i) frames.push_back(cityClip()[static_cast<size_t>(i % kCityCount)]);
  struct Case {
    const EffectUnderTest* effect;
    std::vector<A_long> offsets;  // from the current time, in check-out order
    A_long step;
  };
  const Case cases[] = {
      {&kEffects[0], {-1000, 1000, -2000, 2000, -3000, 3000, -4000, 4000}, 833},
      {&kEffects[1], {-2000, -1000, 1000, 2000}, 1000},  // five frames around the current one
      {&kEffects[2], {-2000, -1000, 1000, 2000}, 1000},
  };
  for (const Case& c : cases) {
    AeOptions o;
    o.frameRate = 25;
    o.outputRate = 30;
    Harness h(c.effect->plugin, frames, o);
    setUp(h, *c.effect);
    ASSERT_EQ(h.session().inData().time_step, 833);
    CheckoutLog::install(h.session());
    World out;
    EXPECT_EQ(h.renderInto(6, out), 0) << c.effect->plugin;
    EXPECT_EQ(h.session().checkedOut(), 0) << c.effect->plugin;
    std::vector<CheckoutLog::Call> want;
    for (const A_long d : c.offsets) want.push_back({6 * 833 + d, c.step});
    EXPECT_EQ(CheckoutLog::calls, want) << c.effect->plugin;
  }
}

// A host that will not take the frames back at the end of a render: the
// frame is filtered all the same; the nine-frame filter answers 0, the
// cleaners the host's status.
TEST(MultiFrameEffectsInProcess, ACheckInRefusedAtTheEndOfTheRender) {
  ASSERT_TRUE(core().loaded());
  constexpr PF_Err kRefused = PF_Err_INTERNAL_STRUCT_DAMAGED;
  const ClipWorlds clip(cityClip(), false);
  for (const EffectUnderTest& e : kEffects) {
    Harness h(e.plugin, cityClip());
    setUp(h, e);
    CheckoutLog::install(h.session(), kRefused);
    World out;
    EXPECT_EQ(h.renderInto(4, out), e.expect.kind == Kind::kDenoiseEnhance ? PF_Err_NONE : kRefused) << e.plugin;
    EXPECT_FALSE(CheckoutLog::calls.empty()) << e.plugin;
    EXPECT_EQ(h.session().checkedOut(), 0) << e.plugin;
    expectSame(asFrame(out.def(), 8), asFrame(expectedWorld(e.expect, clip, 4 * kFrameTime)->def(), 8), e.plugin);
  }
}

TEST(MultiFrameEffectsInProcess, ANeighbourOfAnotherSizeOrPitchIsRefused) {
  ASSERT_TRUE(core().loaded());
  struct Case {
    const char* plugin;
    int useFrames;  // cleaners
    int frame;
    A_long swappedTime;
    int dw, dh, extra;
    PF_Err status;
  };
  const Case cases[] = {
      // Every neighbour of the nine-frame filter must have the input's size;
      // the outer two its pitch as well.
      {kDenoiseEnhance, 0, 4, 6000, -1, 0, 0, 514},
      {kDenoiseEnhance, 0, 4, 3000, 0, 2, 0, 514},
      {kDenoiseEnhance, 0, 4, 0, 0, 0, 16, 514},
      {kDenoiseEnhance, 0, 4, 8000, 0, 0, 32, 514},
      {kDenoiseEnhance, 0, 4, 5000, 0, 0, 16, 0},
      // The cleaners compare the outer frames of a window around the input.
      {kCleanYc, 3, 4, 3000, -1, 0, 0, 514},
      {kCleanRgb, 3, 4, 5000, 0, -2, 0, 514},
      {kCleanYc, 4, 4, 2000, 8, 0, 0, 514},
      {kCleanRgb, 4, 4, 3000, -9, -9, 0, 0},  // an inner frame: the tile copies keep to its size
      {kCleanRgb, 2, 4, 3000, -9, -9, 0, 0},  // the input is the window's last frame: no rule
      {kCleanYc, 2, 4, 3000, 0, 5, 0, 0},
      {kCleanYc, 3, 4, 5000, 0, 0, 16, 0},
  };
  for (const Case& c : cases) {
    Harness h(c.plugin, cityClip());
    if (c.useFrames != 0) h.set("use_frames", std::to_string(c.useFrames));
    CheckoutSwap::install(h.session(), c.swappedTime, c.dw, c.dh, c.extra);
    World out;
    const std::string what = std::string(c.plugin) + " swapped " + std::to_string(c.swappedTime);
    EXPECT_EQ(h.renderInto(c.frame, out), c.status) << what;
    EXPECT_EQ(h.session().checkedOut(), 0) << what;
    EXPECT_TRUE(CheckoutSwap::swapped.empty()) << what;
    if (c.status == 514) {
      EXPECT_EQ(h.session().message(), kFirstFilter) << what;
      expectSame(asFrame(out.def(), 8), cityClip()[4], what + " leaves the input");
    }
  }
}

TEST(MultiFrameEffectsInProcess, NeighboursOfAnotherSizeAtTheClipsEndsAreReadWithinThemselves) {
  ASSERT_TRUE(core().loaded());
  // At time 0 the window starts with the input; its neighbour may be of any
  // size, and the tiles copied from it repeat its own edges.
  struct Case {
    int dw, dh;
  };
  for (const char* plugin : {kCleanYc, kCleanRgb})
    for (const Case c : {Case{-40, -30}, Case{50, 20}, Case{-300, 8}}) {
      Harness h(plugin, cityClip());
      h.set("use_frames", "4");
      CheckoutSwap::install(h.session(), 1000, c.dw, c.dh, 8);
      std::vector<Frame> frames = cityClip();
      Frame& next = frames[1];
      Frame resized;
      resized.resize(next.width + c.dw, next.height + c.dh, next.bits);
      for (int y = 0; y < std::min(next.height, resized.height); ++y)
        std::copy(next.rowPtr(y), next.rowPtr(y) + 4 * std::min(next.width, resized.width), resized.rowPtr(y));
      next = resized;
      Expectation e;
      e.clean = std::string(plugin) == kCleanYc ? yc(4, 1, false, 1) : rgb(4, 2.5, 4, 1, 1, false);
      expectRender(h, 0, e, ClipWorlds(frames, false), 0, std::string(plugin) + " " + std::to_string(c.dw));
      EXPECT_TRUE(CheckoutSwap::swapped.empty());
    }
}

// A cancel at the k-th progress report: the host's status, the tiles
// finished by then kept whole, the rest the input. On one core that is tiles
// 1..k exactly; on several, the tiles under way are finished too.
TEST(MultiFrameEffectsInProcess, ACancelKeepsTheFinishedTiles) {
  ASSERT_TRUE(core().loaded());
  struct Case {
    const EffectUnderTest* effect;
    int cancelAt;
    // Whether pixel (x, y) of a 352 x 224 frame lies in tiles 1..k.
    std::function<bool(int, int)> finished;
    A_long total;  // of every report: the tiles, or the walk's count of them plus one
  };
  // Nine-frame filter: 3 x 2 tiles of 118 x 114. Cleaners: 2 x 2 tiles with
  // interiors of 340 x 212.
  const Case cases[] = {
      {&kEffects[0], 4, [](int x, int y) { return y < 114 || x < 118; }, 6},
      {&kEffects[0], 1, [](int x, int y) { return y < 114 && x < 118; }, 6},
      {&kEffects[1], 2, [](int, int y) { return y < 212; }, 5},
      {&kEffects[2], 3, [](int x, int y) { return y < 212 || x < 340; }, 5},
  };
  const ClipWorlds clip(cityClip(), false);
  const int cores = omp_get_max_threads();
  for (const int threads : {1, std::max(cores, 4)})
    for (const Case& c : cases) {
      omp_set_num_threads(threads);
      Harness h(c.effect->plugin, cityClip());
      setUp(h, *c.effect);
      std::atomic<bool> cancel{false};
      int reports = 0;
      h.session().setCancel(&cancel);
      h.session().setProgress([&](A_long count, A_long total) {
        ++reports;
        EXPECT_EQ(total, c.total) << c.effect->plugin;
        if (count >= c.cancelAt) cancel = true;
      });
      World out;
      const std::string what = std::string(c.effect->plugin) + " cancelled at " + std::to_string(c.cancelAt) + ", " +
                               std::to_string(threads) + " threads";
      EXPECT_EQ(h.renderInto(4, out), PF_Interrupt_CANCEL) << what;
      EXPECT_EQ(h.session().checkedOut(), 0) << what;
      const Frame got = asFrame(out.def(), 8);
      const Frame filtered = asFrame(expectedWorld(c.effect->expect, clip, 4 * kFrameTime)->def(), 8);
      const Frame& input = cityClip()[4];
      size_t wrong = 0, kept = 0;
      for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
          const uint16_t* g = got.rowPtr(y) + 4 * x;
          const bool isFiltered = std::equal(g, g + 4, filtered.rowPtr(y) + 4 * x);
          const bool isInput = std::equal(g, g + 4, input.rowPtr(y) + 4 * x);
          if (threads == 1)
            wrong += !(c.finished(x, y) ? isFiltered : isInput);
          else
            wrong += !isFiltered && !isInput;
          kept += isFiltered && !isInput;
        }
      EXPECT_EQ(wrong, 0u) << what;
      EXPECT_GT(kept, 0u) << what;
      if (threads == 1) {
        EXPECT_EQ(reports, c.cancelAt) << what;
      }
    }
  omp_set_num_threads(cores);
}

// The tiles spread over the cores give the output of one core.
TEST(MultiFrameEffectsInProcess, OneCoreAndAllCoresGiveTheSameFrames) {
  const int cores = omp_get_max_threads();
  for (const EffectUnderTest& e : kEffects) {
    std::vector<Frame> results;
    for (const int threads : {1, std::max(cores, 4)}) {
      omp_set_num_threads(threads);
      Harness h(e.plugin, cityClip());
      setUp(h, e);
      World out;
      ASSERT_EQ(h.renderInto(4, out), 0);
      results.push_back(asFrame(out.def(), 8));
    }
    expectSame(results[0], results[1], e.plugin);
  }
  omp_set_num_threads(cores);
}

TEST(MultiFrameEffectsInProcess, ALibraryWithoutTheExportGives9001AndTheDescription) {
  struct Case {
    const char* plugin;
    const char* description;
  };
  for (const Case c : {Case{kDenoiseEnhance, kDenoiseEnhanceDescription}, Case{kCleanYc, kCleanYcDescription},
                       Case{kCleanRgb, kCleanRgbDescription}}) {
    Harness h(c.plugin, cityClip(), {}, VP_STUB_CORE);
    Frame out;
    EXPECT_EQ(h.session().render(4, out, 8), 9001) << c.plugin;
    EXPECT_EQ(h.session().message(), c.description) << c.plugin;
    EXPECT_EQ(h.session().checkedOut(), 0) << c.plugin;
  }
  // A layer whose source the footage query refuses (512) as well: "Clean
  // (YC)*" asks for the frame step before it looks for the library,
  // "Clean (RGB)*" after.
  AeOptions solid;
  solid.sourceType = AEGP_ItemType_SOLID;
  struct Refused {
    const char* plugin;
    PF_Err status;
    const char* message;
  };
  for (const Refused r : {Refused{kCleanYc, 512, ""}, Refused{kCleanRgb, 9001, kCleanRgbDescription}}) {
    Harness h(r.plugin, cityClip(), solid, VP_STUB_CORE);
    Frame out;
    EXPECT_EQ(h.session().render(4, out, 8), r.status) << r.plugin;
    EXPECT_EQ(h.session().message(), r.message) << r.plugin;
  }
}

// A host that hands the nine-frame filter 16-bit worlds anyway: the core
// passes them through, so the copied input is the result.
TEST(MultiFrameEffectsInProcess, SixteenBitWorldsLeaveTheNineFrameFiltersInput) {
  AeOptions o;
  o.deep = true;
  Harness h(kDenoiseEnhance, cityClip(), o);
  h.session().outData().out_flags |= PF_OutFlag_DEEP_COLOR_AWARE;
  ASSERT_TRUE(h.session().deep());
  int reports = 0;
  h.session().setProgress([&](A_long, A_long) { ++reports; });
  for (const int n : {0, 4}) {
    World out;
    ASSERT_EQ(h.renderInto(n, out), 0);
    const ClipWorlds clip(cityClip(), true);
    expectSame(asFrame(out.def(), 16), asFrame(clip.frame(n), 16), "frame " + std::to_string(n));
  }
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(h.session().checkedOut(), 0);
}

TEST(MultiFrameEffectsInProcess, SequenceSetUpWarnsAboutInterlacedFootage) {
  const std::string warning =
      "Warning: the footage seems to be interlaced!\n\nFor best result, you should de-interlace the footage "
      "first.\n  - See User's Guide for more information";
  const std::string hint =
      "For best result, make sure:\n *Footage is progressive(de-interlace if needed),\n *Composition and footage has "
      "same frame rate.\n\nSee User's Guide for more information";
  struct Case {
    const char* what;
    vphost::AeHostKind host;
    vphost::FieldOrder order;
    bool pulldown;
    AEGP_ItemType type;
    PF_Err status;
    std::string message;
  };
  const Case cases[] = {
      {"progressive", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kProgressive, false,
       AEGP_ItemType_FOOTAGE, 0, ""},
      {"composition", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kUpperFirst, false, AEGP_ItemType_COMP, 0,
       ""},
      {"upper first", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kUpperFirst, false,
       AEGP_ItemType_FOOTAGE, 0, warning},
      {"lower first", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kLowerFirst, false,
       AEGP_ItemType_FOOTAGE, 0, warning},
      {"pull-down", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kProgressive, true, AEGP_ItemType_FOOTAGE,
       0, warning},
      {"solid", vphost::AeHostKind::kAfterEffects, vphost::FieldOrder::kProgressive, false, AEGP_ItemType_SOLID, 512,
       ""},
      {"other host", vphost::AeHostKind::kOther, vphost::FieldOrder::kUpperFirst, false, AEGP_ItemType_FOOTAGE, 0,
       hint},
  };
  for (const Case& c : cases) {
    AeOptions o;
    o.host = c.host;
    o.fieldOrder = c.order;
    o.pulldown = c.pulldown;
    o.sourceType = c.type;
    Harness h(kDenoiseEnhance, cityClip(), o);
    EXPECT_EQ(h.session().sequenceSetup(), c.status) << c.what;
    EXPECT_EQ(h.session().message(), c.message) << c.what;
  }
}

}  // namespace
