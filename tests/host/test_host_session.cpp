// The After Effects host's parts that need no plug-in module: worlds and
// their conversions, the handle suite, the command line, parameter values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ae_session.h"
#include "handle_suite.h"
#include "options.h"
#include "world.h"

namespace {

using vphost::Frame;
using vphost::World;

// rescale rounds to nearest: 1 from 255 to 32768 is 128.50, so 129; 128 is 16448.25, so 16448;
// 16384 from 32768 to 255 is exactly 127.5 and gives 128; 1 from 65535 to 32768 is just over one
// half and gives 1.
TEST(World, ConversionsRoundToNearest) {
  struct Case {
    uint32_t v, from, to, want;
  };
  for (const Case c : {Case{255, 255, 32768, 32768}, Case{1, 255, 32768, 129}, Case{128, 255, 32768, 16448},
                       Case{65535, 65535, 32768, 32768}, Case{1, 65535, 32768, 1}, Case{32768, 32768, 65535, 65535},
                       Case{16384, 32768, 255, 128}, Case{200, 255, 65535, 51400}, Case{0, 32768, 255, 0}})
    EXPECT_EQ(vphost::rescale(c.v, c.from, c.to), c.want) << c.v << " " << c.from << "->" << c.to;
}

TEST(World, FramesGoInAndOutInChannelOrder) {
  for (const bool deep : {false, true})
    for (const int bits : {8, 16}) {
      Frame f;
      f.resize(5, 3, bits);
      for (size_t i = 0; i < f.rgba.size(); ++i) f.rgba[i] = static_cast<uint16_t>((i * 37) % (f.maxValue() + 1));
      World w;
      // The last argument adds row padding: rowbytes must be a multiple of 4 and at least 5 * 4 +
      // 12 = 32 bytes for 8-bit or 5 * 8 + 12 = 52 for deep.
      w.allocate(5, 3, deep, 12);
      EXPECT_EQ(w.def().rowbytes % 4, 0);
      EXPECT_GE(w.def().rowbytes, 5 * 4 * (deep ? 2 : 1) + 12);
      vphost::frameToWorld(f, w.def());
      // Alpha first in the world.
      const uint32_t wmax = vphost::worldMax(w.def());
      // The start of row 1, reached by rowbytes so the padding is skipped; its first sample is the
      // alpha of pixel (0, 1), which in the frame is sample 3.
      const auto* p = static_cast<const uint8_t*>(w.def().data) + w.def().rowbytes;
      const uint32_t alpha = deep ? reinterpret_cast<const uint16_t*>(p)[0] : p[0];
      EXPECT_EQ(alpha, vphost::rescale(f.rowPtr(1)[3], f.maxValue(), wmax));
      Frame g;
      vphost::worldToFrame(w.def(), g, bits);
      // Through a world at least as deep as the file the samples come back.
      if (bits == 8 || deep) {
        if (bits == 16) {
          // 65536 file values share 32769 world values: back within one step.
          for (size_t i = 0; i < f.rgba.size(); ++i) EXPECT_LE(std::abs(f.rgba[i] - g.rgba[i]), 1);
        } else {
          EXPECT_EQ(g.rgba, f.rgba);
        }
      }
    }
}

TEST(World, CopyConvertsDepthClipsRectanglesAndScalesOtherSizes) {
  World a, b, c;
  // a is 8-bit and b deep at the same size; c is half the size in each direction.
  a.allocate(6, 4, false);
  b.allocate(6, 4, true);
  c.allocate(3, 2, false);
  auto* pa = static_cast<uint8_t*>(a.def().data);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 24; ++i) pa[y * a.def().rowbytes + i] = static_cast<uint8_t>(y * 24 + i);
  ASSERT_EQ(vphost::copyWorld(a.def(), b.def(), nullptr, nullptr), 0);
  const auto* pb = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(b.def().data) + 2 * b.def().rowbytes);
  // Row 2, sample 5 of b is pixel 1's second channel; its source byte is 2 * 24 + 5 = 53, rescaled
  // from 255 to 32768.
  EXPECT_EQ(pb[5], vphost::rescale(2 * 24 + 5, 255, 32768));
  // 6x4 onto 3x2: pixel (x, y) takes (2x + 1, 2y + 1).
  ASSERT_EQ(vphost::copyWorld(a.def(), c.def(), nullptr, nullptr), 0);
  // Byte 11 of c's row 1 is pixel (2, 1), channel 3, taken from source pixel (5, 3): 3 * 24 + 5 *
  // 4 + 3 = 95; byte 0 of c comes from source pixel (1, 1), 24 + 4 = 28.
  EXPECT_EQ(static_cast<uint8_t*>(c.def().data)[c.def().rowbytes + 11], 3 * 24 + 5 * 4 + 3);
  EXPECT_EQ(static_cast<uint8_t*>(c.def().data)[0], 1 * 24 + 4);
  // 6x4 onto 12x8 (and deep): every source pixel twice in each direction.
  World big;
  big.allocate(12, 8, true);
  ASSERT_EQ(vphost::copyWorld(a.def(), big.def(), nullptr, nullptr), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(big.def().data) +
                                                            static_cast<size_t>(y) * big.def().rowbytes);
        // Each destination pixel (x, y) takes source pixel (x / 2, y / 2), rescaled to deep.
        ASSERT_EQ(row[4 * x + ch], vphost::rescale(pa[(y / 2) * a.def().rowbytes + 4 * (x / 2) + ch], 255, 32768))
            << x << "," << y;
      }
  // The rectangle is 3 wide and 2 high, c's own size, so the copy is one to one: c's pixel (0, 0)
  // takes source pixel (2, 1), byte 1 * 24 + 2 * 4 = 32.
  const PF_Rect from{1, 2, 3, 5};  // top, left, bottom, right
  ASSERT_EQ(vphost::copyWorld(a.def(), c.def(), &from, nullptr), 0);
  EXPECT_EQ(static_cast<uint8_t*>(c.def().data)[0], 1 * 24 + 8);
  PF_LayerDef empty{};
  // A zeroed layer def, with no pixels, must make the copy fail with a nonzero error.
  EXPECT_NE(vphost::copyWorld(empty, c.def(), nullptr, nullptr), 0);
}

// An effect's copy of its input onto a larger output (Enlarge's, every
// frame) is cut into strips on the host's threads: every pixel still takes
// the source pixel under its centre, 8-bit and deep alike.
TEST(World, ScaledCopiesOfWholeFramesTakeThePixelUnderEachCentre) {
  World a;
  a.allocate(301, 203, false);
  auto* pa = static_cast<uint8_t*>(a.def().data);
  for (int y = 0; y < 203; ++y)
    for (int i = 0; i < 4 * 301; ++i) pa[y * a.def().rowbytes + i] = static_cast<uint8_t>(y * 7 + i * 3);
  for (const bool deep : {false, true}) {
    World big;
    big.allocate(602, 406, deep);
    // 602 x 406 is twice 301 x 203, so destination pixel (x, y) takes (x / 2, y / 2), checked at
    // every pixel and channel in both depths.
    ASSERT_EQ(vphost::copyWorld(a.def(), big.def(), nullptr, nullptr), 0);
    for (int y = 0; y < 406; ++y)
      for (int x = 0; x < 602; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          const uint8_t* row = static_cast<uint8_t*>(big.def().data) + static_cast<size_t>(y) * big.def().rowbytes;
          const uint8_t want = pa[(y / 2) * a.def().rowbytes + 4 * (x / 2) + ch];
          const uint32_t got = deep ? reinterpret_cast<const uint16_t*>(row)[4 * x + ch] : row[4 * x + ch];
          ASSERT_EQ(got, deep ? vphost::rescale(want, 255, 32768) : want) << x << "," << y << (deep ? " deep" : "");
        }
  }
}

TEST(HandleSuite, CountsLiveHandlesAndIgnoresStaleOnes) {
  const PF_HandleSuite1& s = vphost::handleSuite();
  // The count is read first so that handles left live elsewhere do not matter; only the change is
  // checked.
  const int64_t before = vphost::liveHandles();
  PF_Handle h = s.host_new_handle(36);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(vphost::liveHandles(), before + 1);
  EXPECT_EQ(s.host_get_handle_size(h), 36u);
  auto* bytes = static_cast<uint8_t*>(s.host_lock_handle(h));
  ASSERT_NE(bytes, nullptr);
  // A new handle's bytes read as zero.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(bytes[i], 0);
  s.host_dispose_handle(h);
  EXPECT_EQ(vphost::liveHandles(), before);
  // Once disposed, the handle locks to null and a second dispose changes nothing.
  EXPECT_EQ(s.host_lock_handle(h), nullptr);  // stale
  s.host_dispose_handle(h);                   // twice: nothing happens
  // A request for 2 to the 40th bytes is refused with null and adds no live handle.
  EXPECT_EQ(s.host_new_handle(uint64_t{1} << 40), nullptr);
  EXPECT_EQ(vphost::liveHandles(), before);
}

// Each case gives arguments, whether they must parse and, if not, a part of the reason.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  bool ok;
  const char* error;  // part of the reason when refused
};

TEST(CommandLine, TakesFfmpegStyleArguments) {
  const CliCase cases[] = {
      {"full",
       {"-host", "ae-other", "-framerate", "30000/1001", "-start_number", "30", "-field_order", "bb", "-i", "in_%03d.png",
        "-vf", "ae-sharpen-edges=radius=1.5:crispness=3", "-frames:v", "4", "-pix_fmt", "rgba64", "-y", "out_%03d.png"},
       true, ""},
      {"plain", {"-i", "a.png", "-vf", "ae-color-bleed", "b.png"}, true, ""},
      {"no_input", {"-vf", "x", "o.png"}, false, "no input"},
      {"no_filter", {"-i", "a.png", "o.png"}, false, "no plug-in"},
      {"no_output", {"-i", "a.png", "-vf", "x"}, false, "no output"},
      {"two_outputs", {"-i", "a.png", "-vf", "x", "o.png", "p.png"}, false, "more than one output"},
      {"missing_value", {"-i"}, false, "needs a value"},
      {"bad_rate", {"-framerate", "0", "-i", "a", "-vf", "x", "o"}, false, "bad frame rate"},
      {"bad_fraction", {"-framerate", "30/0", "-i", "a", "-vf", "x", "o"}, false, "bad frame rate"},
      {"bad_start", {"-start_number", "-2", "-i", "a", "-vf", "x", "o"}, false, "bad start number"},
      {"bad_host", {"-host", "premiere", "-i", "a", "-vf", "x", "o"}, false, "unknown host"},
      {"fx_host", {"-host", "motion", "-fx_format", "rgba", "-fx_depth", "float", "-i", "a", "-vf", "x", "o"}, true, ""},
      {"bad_fx_format", {"-fx_format", "bgra", "-i", "a", "-vf", "x", "o"}, false, "unknown bitmap format"},
      {"bad_fx_depth", {"-fx_depth", "32", "-i", "a", "-vf", "x", "o"}, false, "unknown bitmap depth"},
      {"bad_field_order", {"-field_order", "tb", "-i", "a", "-vf", "x", "o"}, false, "unknown field order"},
      {"empty_key", {"-i", "a", "-vf", "x=:radius=1", "o"}, false, "malformed setting"},
      {"bad_setting", {"-i", "a", "-vf", "x=radius", "o"}, false, "malformed setting"},
      {"no_plugin_name", {"-i", "a", "-vf", "=radius=1", "o"}, false, "no plug-in named"},
      {"bad_frames", {"-frames:v", "0", "-i", "a", "-vf", "x", "o"}, false, "bad frame count"},
  };
  for (const CliCase& c : cases) {
    vphost::CliOptions o;
    std::string error;
    EXPECT_EQ(vphost::parseCommandLine(c.args, o, error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      // A refusal must say why: the case's reason must appear in error.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
  vphost::CliOptions o;
  std::string error;
  ASSERT_TRUE(vphost::parseCommandLine(cases[0].args, o, error));
  EXPECT_EQ(o.host, "ae-other");
  // 30000/1001 is 29.97003, a fraction read as numerator over denominator; "30/0" and "0" are
  // refused as rates.
  EXPECT_NEAR(o.frameRate, 29.97003, 1e-5);
  EXPECT_EQ(o.startNumber, 30);
  EXPECT_EQ(o.plugin, "ae-sharpen-edges");
  ASSERT_EQ(o.settings.size(), 2u);
  // The filter text is split at its first = into the plug-in name and its settings, then at : into
  // key=value pairs kept in order.
  EXPECT_EQ(o.settings[1].first, "crispness");
  EXPECT_EQ(o.settings[1].second, "3");
  EXPECT_EQ(o.maxFrames, 4);
  EXPECT_EQ(o.pixFmt, "rgba64");
  EXPECT_TRUE(o.overwrite);
  EXPECT_EQ(o.output, "out_%03d.png");
  // -h with plugin=name selects the plug-in's help and names the plug-in.
  ASSERT_TRUE(vphost::parseCommandLine({"-h", "plugin=ae-color-bleed"}, o, error));
  EXPECT_EQ(o.mode, vphost::CliOptions::Mode::kPluginHelp);
  EXPECT_EQ(o.plugin, "ae-color-bleed");
}

// An effect that only adds parameters, for the host's parameter values.
PF_Err paramsOnly(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  // Only parameter set-up does anything; every other command succeeds doing nothing.
  if (cmd != PF_Cmd_PARAMS_SETUP) return PF_Err_NONE;
  PF_ParamDef d{};
  std::snprintf(d.name, sizeof d.name, "Radius");
  d.param_type = PF_Param_FIX_SLIDER;
  // Slider values are 16.16 fixed point: 81920 is 1.25, and the range 32768..196608 is 0.5..3.0.
  d.u.fs_d.value = d.u.fs_d.dephault = 81920;
  d.u.fs_d.valid_min = 32768;
  d.u.fs_d.valid_max = 196608;
  in->inter.add_param(in->effect_ref, -1, &d);
  PF_ParamDef p{};
  std::snprintf(p.name, sizeof p.name, "Preview Mode");
  p.param_type = PF_Param_POPUP;
  p.u.pd.value = 1;
  p.u.pd.num_choices = 3;
  // Choices are separated by |; the initial value 1 picks the first.
  p.u.pd.names = "Final RGB|Processed YC|Original YC";
  in->inter.add_param(in->effect_ref, -1, &p);
  PF_ParamDef b{};
  std::snprintf(b.name, sizeof b.name, "Keep Grain");
  b.param_type = PF_Param_CHECKBOX;
  in->inter.add_param(in->effect_ref, -1, &b);
  // num_params counts the input layer too, so three added parameters give 4.
  out->num_params = 4;
  return PF_Err_NONE;
}

TEST(Parameters, DecimalsBecome16_16TowardZeroAndUnsetOnesKeepTheirDefault) {
  const PF_Registration reg{PF_REGISTRATION_REVISION, "P", "P", "test", 0x118000, 0};
  vphost::AeEffect effect;
  effect.attach(paramsOnly, &reg);
  vphost::MemorySource none({});
  vphost::AeSession s(effect, none, {});
  ASSERT_EQ(s.paramsSetup(), 0);
  // params() lists only the three added parameters, not the input layer.
  ASSERT_EQ(s.params().size(), 3u);
  EXPECT_EQ(s.params()[0].def.u.fs_d.value, 81920);  // unset: the default
  struct Case {
    const char* value;
    bool ok;
    PF_Fixed fixed;
  };
  // Decimals become 16.16 by truncation: 1.23456 * 65536 = 80908.1 gives 80908, and 0.8 gives
  // 52428.8, so 52428. A value up to half a step outside the range is taken as the bound:
  // 3.0000001 is 196608.01, and 0.499995 is 32767.67, which becomes 32768; 3.00001 at 196608.66
  // and 0.49999 at 32767.34 lie further out and are refused. Text that is not a plain number, nan
  // and inf are refused.
  for (const Case c : {Case{"1.5", true, 98304}, Case{"1.23456", true, 80908}, Case{"0.5", true, 32768},
                       Case{"3", true, 196608}, Case{"3.0000001", true, 196608}, Case{"3.00001", false, 0},
                       Case{"0.49999", false, 0}, Case{"1e0", true, 65536}, Case{"abc", false, 0},
                       Case{"1.5x", false, 0}, Case{"", false, 0}, Case{"nan", false, 0}, Case{"inf", false, 0},
                       Case{"0.8", true, 52428}, Case{"0.6", true, 39321}, Case{"2.99999", true, 196607},
                       Case{"0.499995", true, 32768}}) {  // within half a step below: the minimum
    std::string error;
    const PF_Fixed before = s.params()[0].def.u.fs_d.value;
    EXPECT_EQ(s.setParam("radius", c.value, error), c.ok) << c.value;
    // A refused value leaves the previous one in place.
    EXPECT_EQ(s.params()[0].def.u.fs_d.value, c.ok ? c.fixed : before) << c.value;
  }
  std::string error;
  // A popup takes its choice name's key or its 1-based number: original_yc is the third choice,
  // and 0 is refused.
  EXPECT_TRUE(s.setParam("preview_mode", "original_yc", error));
  EXPECT_EQ(s.params()[1].def.u.pd.value, 3);
  EXPECT_TRUE(s.setParam("preview_mode", "2", error));
  EXPECT_EQ(s.params()[1].def.u.pd.value, 2);
  EXPECT_FALSE(s.setParam("preview_mode", "0", error));
  // A checkbox takes on and 0 but refuses yes.
  EXPECT_TRUE(s.setParam("keep_grain", "on", error));
  EXPECT_EQ(s.params()[2].def.u.bd.value, 1);
  EXPECT_TRUE(s.setParam("keep_grain", "0", error));
  EXPECT_EQ(s.params()[2].def.u.bd.value, 0);
  EXPECT_FALSE(s.setParam("keep_grain", "yes", error));
  EXPECT_FALSE(s.setParam("nothing", "1", error));
  // An unknown key fails with an error naming it.
  EXPECT_NE(error.find("unknown key 'nothing'"), std::string::npos);
}

}  // namespace

namespace {

// An effect that records what the host hands it.
struct Seen {
  A_long flags = 0;  // out_flags it declares at global set-up
  // -1 until a render stores the world flags it saw.
  A_long outputWorld = -1, inputWorld = -1;
  std::vector<int> frames;  // the first green sample of each frame it checked out
};
// recorder is a plain function, so what it sees goes through this global; each case resets it.
Seen g_seen;

PF_Err recorder(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output, void*) {
  // Flags come from g_seen so each case can make the effect declare deep colour or not.
  if (cmd == PF_Cmd_GLOBAL_SETUP) out->out_flags = g_seen.flags;
  if (cmd != PF_Cmd_RENDER) return PF_Err_NONE;
  g_seen.outputWorld = output->world_flags;
  g_seen.inputWorld = params[0]->u.ld.world_flags;
  // Times at the first frame's start and just before its end, the second frame's start, the last
  // frame's start and the clip's end.
  for (const A_long t : {A_long{0}, in->time_step - 1, in->time_step, in->total_time - in->time_step,
                         in->total_time}) {
    PF_ParamDef p{};
    // Distinct error codes 9, 10 and 11 tell which checkout went wrong, since the test expects 0.
    if (in->inter.checkout_param(in->effect_ref, 0, t, in->time_step, in->time_scale, &p) != PF_Err_NONE) return 9;
    // Byte 2 is the green of pixel 0 in the world's ARGB layout; read as a byte it holds the whole
    // sample only in 8-bit worlds.
    g_seen.frames.push_back(static_cast<const uint8_t*>(p.u.ld.data)[2]);
    in->inter.checkin_param(in->effect_ref, &p);
  }
  PF_ParamDef p{};
  // A time past the clip's end must fail; success returns 10.
  if (in->inter.checkout_param(in->effect_ref, 0, in->total_time + 1, in->time_step, in->time_scale, &p) == 0) return 10;
  // The same instant in another time scale: a second is time_scale units.
  if (in->inter.checkout_param(in->effect_ref, 0, 2, 1, 1, &p) != 0) return 11;  // 2 s: frame 2 at 1 frame/s
  g_seen.frames.push_back(static_cast<const uint8_t*>(p.u.ld.data)[2]);
  in->inter.checkin_param(in->effect_ref, &p);
  return PF_Err_NONE;
}

TEST(AeSessionFrames, WorldsFollowTheEffectsDepthAndTheLastFrameIsHeld) {
  std::vector<Frame> frames(3);
  for (int i = 0; i < 3; ++i) {
    frames[i].resize(4, 2, 8);
    // Green is sample 1 in the frame's RGBA order; frame i gets 10 * (i + 1), so a checked-out
    // frame's green tells its index.
    for (int k = 0; k < 8; ++k) frames[i].rgba[4 * k + 1] = static_cast<uint16_t>(10 * (i + 1));  // green
  }
  vphost::MemorySource source(frames);
  const PF_Registration reg{PF_REGISTRATION_REVISION, "R", "R", "test", 0x118000, 0};
  vphost::AeEffect effect;
  effect.attach(recorder, &reg);
  struct Case {
    A_long flags;
    bool deepWanted;
    A_long world;
  };
  // Without the deep-colour flag the worlds are 8-bit even when deep is wanted; with it, they are
  // deep only if wanted.
  for (const Case c : {Case{0, true, 0}, Case{PF_OutFlag_DEEP_COLOR_AWARE, true, PF_WorldFlag_DEEP},
                       Case{PF_OutFlag_DEEP_COLOR_AWARE, false, 0}}) {
    g_seen = Seen{};
    g_seen.flags = c.flags;
    vphost::AeOptions o;
    o.deep = c.deepWanted;
    // At 1 frame per second, time 2 in a scale of 1 is frame 2.
    o.frameRate = 1;
    vphost::AeSession s(effect, source, o);
    ASSERT_EQ(s.globalSetup(), 0);
    Frame out;
    ASSERT_EQ(s.render(1, out, 8), 0);
    EXPECT_EQ(g_seen.outputWorld, c.world);
    EXPECT_EQ(g_seen.inputWorld, c.world);
    // Every checkout was checked back in.
    EXPECT_EQ(s.checkedOut(), 0);
    // Frames are compared only in 8-bit worlds, where byte 2 is the whole green sample.
    if (c.world == 0) {
      // Frames 0, 0, 1, then 2 held up to the end; 2 s at 1 frame/s is frame 2.
      const std::vector<int> want = {10, 10, 20, 30, 30, 30};
      EXPECT_EQ(g_seen.frames, want);
    }
  }
}

}  // namespace

namespace {

std::vector<int> g_layerGreens;  // the input layer's first green sample at each render

PF_Err layerRecorder(PF_Cmd cmd, PF_InData*, PF_OutData*, PF_ParamDef** params, PF_LayerDef*, void*) {
  // Byte 2 is the green of pixel 0 in the ARGB input world.
  if (cmd == PF_Cmd_RENDER) g_layerGreens.push_back(static_cast<const uint8_t*>(params[0]->u.ld.data)[2]);
  return PF_Err_NONE;
}

// A composition at another rate than its footage: output frames at its own
// steps, each showing the footage frame of its time.
TEST(AeSessionRates, TheCompositionRateSetsTheOutputFrames) {
  std::vector<Frame> frames(3);
  for (int i = 0; i < 3; ++i) {
    frames[i].resize(2, 2, 8);
    for (int k = 0; k < 4; ++k) frames[i].rgba[4 * k + 1] = static_cast<uint16_t>(10 * (i + 1));
  }
  vphost::MemorySource source(frames);
  const PF_Registration reg{PF_REGISTRATION_REVISION, "L", "L", "test", 0x118000, 0};
  vphost::AeEffect effect;
  effect.attach(layerRecorder, &reg);
  struct Case {
    double outputRate;
    A_long timeStep;
    std::vector<int> greens;
  };
  // The footage runs at 25 per second in a scale of 25000, 1000 units a frame and 3000 in all. At
  // 30 per second the step is 25000 / 30, 833, giving outputs at 0, 833, 1666 and 2499, which fall
  // in footage frames 0, 0, 1 and 2; at 12.5 the step 2000 gives 0 and 2000, frames 0 and 2. A
  // rate of 0 uses the footage's own.
  for (const Case& c : {Case{0, 1000, {10, 20, 30}}, Case{50, 500, {10, 10, 20, 20, 30, 30}},
                        Case{12.5, 2000, {10, 30}}, Case{30, 833, {10, 10, 20, 30}}}) {
    vphost::AeOptions o;
    o.frameRate = 25;
    o.outputRate = c.outputRate;
    vphost::AeSession s(effect, source, o);
    EXPECT_EQ(s.inData().time_scale, 25000u);
    EXPECT_EQ(s.inData().time_step, c.timeStep) << c.outputRate;
    ASSERT_EQ(s.outputCount(), static_cast<int>(c.greens.size())) << c.outputRate;
    g_layerGreens.clear();
    for (int n = 0; n < s.outputCount(); ++n) {
      Frame out;
      ASSERT_EQ(s.render(n, out, 8), 0);
    }
    EXPECT_EQ(g_layerGreens, c.greens) << c.outputRate;
    Frame out;
    // One past the last output frame must fail.
    EXPECT_NE(s.render(s.outputCount(), out, 8), 0);
  }
}

PF_Err groupedParams(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) {
  if (cmd != PF_Cmd_PARAMS_SETUP) return PF_Err_NONE;
  struct P {
    const char* name;
    PF_ParamType type;
  };
  // Threshold and Other each appear twice, once inside a group; the empty names end groups.
  for (const P p : {P{"Threshold", PF_Param_FIX_SLIDER}, P{"ADVANCED", PF_Param_GROUP_START},
                    P{"Threshold", PF_Param_FIX_SLIDER}, P{"Other", PF_Param_FIX_SLIDER}, P{"", PF_Param_GROUP_END},
                    P{"Late Group", PF_Param_GROUP_START}, P{"Other", PF_Param_FIX_SLIDER},
                    P{"", PF_Param_GROUP_END}}) {
    PF_ParamDef d{};
    std::snprintf(d.name, sizeof d.name, "%s", p.name);
    d.param_type = p.type;
    // A max of 65536, which is 1.0, lets the test set 0.5 later.
    d.u.fs_d.valid_max = 65536;
    if (in->inter.add_param(in->effect_ref, -1, &d) != PF_Err_NONE) return 1;
  }
  return PF_Err_NONE;
}

// A name repeated in another group is told apart by the group's key.
TEST(Parameters, RepeatedNamesTakeTheirGroupsKey) {
  const PF_Registration reg{PF_REGISTRATION_REVISION, "G", "G", "test", 0x118000, 0};
  vphost::AeEffect effect;
  effect.attach(groupedParams, &reg);
  vphost::MemorySource none({});
  vphost::AeSession s(effect, none, {});
  ASSERT_EQ(s.paramsSetup(), 0);
  std::vector<std::string> keys;
  for (const vphost::AeParam& p : s.params()) keys.push_back(p.key);
  // A name gets its group's key in front only when it is already taken: the second Threshold
  // becomes advanced_threshold, but the first Other keeps other and only the second becomes
  // late_group_other; group starts are keyed by their own names and group ends get empty keys.
  const std::vector<std::string> want = {"threshold", "advanced", "advanced_threshold", "other", "",
                                         "late_group", "late_group_other", ""};
  EXPECT_EQ(keys, want);
  std::string error;
  EXPECT_TRUE(s.setParam("advanced_threshold", "0.5", error)) << error;
  EXPECT_EQ(s.params()[2].def.u.fs_d.value, 32768);
  // The top-level Threshold of the same name stays at 0.
  EXPECT_EQ(s.params()[0].def.u.fs_d.value, 0);
}

}  // namespace

namespace {

// Frames whose load fails for one index, as a damaged file does.
class FailingSource : public vphost::FrameSource {
 public:
  explicit FailingSource(int bad) : bad_(bad) {}
  int count() const override { return 3; }
  int width() const override { return 4; }
  int height() const override { return 2; }
  // Only index bad_ fails, with an error naming the frame; other frames are blank 4 x 2.
  bool load(int index, Frame& f, std::string& error) override {
    if (index == bad_) {
      error = "frame " + std::to_string(index) + " is damaged";
      return false;
    }
    f.resize(4, 2, 8);
    return true;
  }

 private:
  int bad_;
};

// An effect that fetches the next frame, goes on without it when it cannot
// be had, and says something in its message at render.
PF_Err carriesOn(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  if (cmd != PF_Cmd_RENDER) return PF_Err_NONE;
  PF_ParamDef p{};
  // Checks out the next frame and checks it in only if the checkout succeeded, carrying on either
  // way.
  if (in->inter.checkout_param(in->effect_ref, 0, in->current_time + in->time_step, in->time_step, in->time_scale,
                               &p) == PF_Err_NONE)
    in->inter.checkin_param(in->effect_ref, &p);
  // Frame 0 leaves an empty message; any other frame says something.
  std::snprintf(out->return_msg, sizeof out->return_msg, "%s", in->current_time == 0 ? "" : "said at render");
  return PF_Err_NONE;
}

// What went wrong during a frame's commands outlives the set-down after
// them: a frame the host could not read (also when the effect went on), and
// the render's message.
TEST(AeSessionReports, HostFailuresAndRenderMessagesOutliveTheSetDown) {
  const PF_Registration reg{PF_REGISTRATION_REVISION, "C", "C", "test", 0x118000, 0};
  vphost::AeEffect effect;
  effect.attach(carriesOn, &reg);
  struct Case {
    int bad;        // the frame that cannot be read
    int render;     // the frame rendered
    PF_Err status;  // of the render
    const char* hostError;
    const char* message;
  };
  // Rendering 0 with frame 2 damaged needs only frames 0 and 1, so nothing fails; rendering 1
  // reaches for frame 2, which fails though the render succeeds, and both the host error and the
  // message remain; with frame 1 damaged the render's own input cannot be read, so the render
  // fails and no message is reported.
  for (const Case c : {Case{2, 0, PF_Err_NONE, "", ""}, Case{2, 1, PF_Err_NONE, "frame 2 is damaged", "said at render"},
                       Case{1, 1, PF_Err_INTERNAL_STRUCT_DAMAGED, "frame 1 is damaged", ""}}) {
    FailingSource source(c.bad);
    vphost::AeSession s(effect, source, vphost::AeOptions{});
    ASSERT_EQ(s.globalSetup(), 0);
    vphost::World out;
    EXPECT_EQ(s.render(c.render, out), c.status) << c.bad << " " << c.render;
    EXPECT_EQ(s.hostError(), c.hostError) << c.bad << " " << c.render;
    EXPECT_EQ(s.renderMessage(), c.message) << c.bad << " " << c.render;
    // Each checkout was checked back in, also when something failed.
    EXPECT_EQ(s.checkedOut(), 0);
  }
}

}  // namespace
